// The loading and error placeholders of the settings pages: the app's shared views (its loader;
// its error icon, message and "Try again"), as every other page shows.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <string>

#include "design/widgets/app_state_views.h"

namespace kestrova::settings {

class SettingsLoadingView : public Gtk::Box {
  public:
    SettingsLoadingView();

  private:
    design::AppLoadingState loading_;
};

class SettingsErrorView : public Gtk::Box {
  public:
    SettingsErrorView(const std::string& message, std::function<void()> onRetry);
    // Runs the retry.
    Gtk::Button& retryButton() { return error_.retryButton(); }

  private:
    design::AppErrorState error_;
};

}  // namespace kestrova::settings
