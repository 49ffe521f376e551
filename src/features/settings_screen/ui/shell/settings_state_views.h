// The loading and error placeholders of the settings pages: a spinner while the first value
// loads; an error icon, a short message and "Try again" after it failed.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <string>

namespace kestrova::settings {

class SettingsLoadingView : public Gtk::Box {
  public:
    SettingsLoadingView();
};

class SettingsErrorView : public Gtk::Box {
  public:
    SettingsErrorView(const std::string& message, std::function<void()> onRetry);
    Gtk::Button& retryButton() { return retry_; }

  private:
    Gtk::Button retry_{"Try again"};
};

}  // namespace kestrova::settings
