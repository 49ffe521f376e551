// The loading and error placeholders of the settings pages: the app's shared views (its loader;
// its error icon, message and "Try again") once the app has installed them, else plain stand-ins
// (a spinner; an icon, the message and "Try again").
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <string>

namespace kestrova::settings {

struct SettingsStateViewFactories {
    // A managed view, shown in place of a page's content while it loads.
    std::function<Gtk::Widget*()> loading;
    // A managed view with `message` and a retry action that calls `retry`.
    std::function<Gtk::Widget*(const std::string& message, std::function<void()> retry)> error;
};

// Installed once by the app (the settings module may not reach the app's own views).
void setSettingsStateViewFactories(SettingsStateViewFactories factories);

class SettingsLoadingView : public Gtk::Box {
  public:
    SettingsLoadingView();
};

class SettingsErrorView : public Gtk::Box {
  public:
    SettingsErrorView(const std::string& message, std::function<void()> onRetry);
    // Runs the retry, whichever view shows it.
    Gtk::Button& retryButton() { return retry_; }

  private:
    Gtk::Button retry_{"Try again"};
};

}  // namespace kestrova::settings
