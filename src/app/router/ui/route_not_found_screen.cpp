#include "app/router/ui/route_not_found_screen.h"

#include <gtkmm/cssprovider.h>

#include "app/router/route_table.h"

namespace kestrova {

namespace {

// Colours follow the theme's foreground, dimmed as the screen's hierarchy wants.
Glib::RefPtr<Gtk::CssProvider> notFoundCss() {
    static const Glib::RefPtr<Gtk::CssProvider> css = [] {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(
            ".route-not-found-icon { color: alpha(@theme_fg_color, 0.30); }\n"
            ".route-not-found-title { color: alpha(@theme_fg_color, 0.85); font-size: 16px; "
            "font-weight: 500; }\n"
            ".route-not-found-text { color: alpha(@theme_fg_color, 0.60); font-size: 14px; }\n");
        return provider;
    }();
    return css;
}

void style(Gtk::Widget& widget, const char* cssClass) {
    auto context = widget.get_style_context();
    context->add_provider(notFoundCss(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    context->add_class(cssClass);
}

}  // namespace

RouteNotFoundScreen::RouteNotFoundScreen(const std::string& path, std::function<void()> onBack)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      title_("Page not found"),
      message_(routeNotFoundMessage(path)),
      back_("Back to your notes"),
      onBack_(std::move(onBack)) {
    set_name("RouteNotFoundScreen");
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    set_border_width(32);

    icon_.set_from_icon_name("find-location-symbolic", Gtk::ICON_SIZE_INVALID);
    icon_.set_pixel_size(48);
    style(icon_, "route-not-found-icon");
    style(title_, "route-not-found-title");
    message_.set_justify(Gtk::JUSTIFY_CENTER);
    message_.set_line_wrap(true);
    message_.set_max_width_chars(60);
    style(message_, "route-not-found-text");
    back_.set_halign(Gtk::ALIGN_CENTER);
    back_.get_style_context()->add_class("suggested-action");
    back_.signal_clicked().connect([this] {
        if (onBack_) {
            onBack_();
        }
    });

    pack_start(icon_, Gtk::PACK_SHRINK);
    pack_start(title_, Gtk::PACK_SHRINK);
    pack_start(message_, Gtk::PACK_SHRINK);
    pack_start(back_, Gtk::PACK_SHRINK, 8);
}

}  // namespace kestrova
