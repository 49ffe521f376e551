/*
 * Wraps the shared loader and error view each in a named box that gives it all the space; the
 * error view receives the message and the retry callback, and its button is reached through the
 * wrapper.
 */
#include "features/settings_screen/ui/shell/settings_state_views.h"

namespace kestrova::settings {

SettingsLoadingView::SettingsLoadingView() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("settings-loading");
    pack_start(loading_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

SettingsErrorView::SettingsErrorView(const std::string& message, std::function<void()> onRetry)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), error_(message, std::nullopt, std::move(onRetry)) {
    set_name("settings-error");
    pack_start(error_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

}  // namespace kestrova::settings
