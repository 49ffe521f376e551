#include "features/settings_screen/ui/shell/settings_state_views.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

namespace kestrova::settings {

namespace {

SettingsStateViewFactories& factories() {
    static SettingsStateViewFactories installed;
    return installed;
}

}  // namespace

void setSettingsStateViewFactories(SettingsStateViewFactories next) {
    factories() = std::move(next);
}

SettingsLoadingView::SettingsLoadingView() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("settings-loading");
    if (factories().loading) {
        if (Gtk::Widget* shared = factories().loading()) {
            pack_start(*shared, Gtk::PACK_EXPAND_WIDGET);
            show_all();
            return;
        }
    }
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(40, 40);
    spinner->start();
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_margin_top(48);
    pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

SettingsErrorView::SettingsErrorView(const std::string& message, std::function<void()> onRetry)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10) {
    set_name("settings-error");
    retry_.signal_clicked().connect([onRetry] {
        if (onRetry) {
            onRetry();
        }
    });
    if (factories().error) {
        if (Gtk::Widget* shared = factories().error(message, [this] { retry_.clicked(); })) {
            pack_start(*shared, Gtk::PACK_EXPAND_WIDGET);
            show_all();
            return;
        }
    }
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    set_margin_top(48);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(48);
    auto* text = Gtk::make_managed<Gtk::Label>(message);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_line_wrap(true);
    pack_start(*icon, Gtk::PACK_SHRINK);
    pack_start(*text, Gtk::PACK_SHRINK);
    retry_.set_halign(Gtk::ALIGN_CENTER);
    pack_start(retry_, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace kestrova::settings
