#include "app/router/ui/route_not_found_screen.h"

#include <gtkmm/cssprovider.h>

#include <cmath>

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

ExploreOffGlyph::ExploreOffGlyph(int size) : size_(size) {
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_CENTER);
}

bool ExploreOffGlyph::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const Gdk::RGBA color = get_style_context()->get_color(get_state_flags());
    const double s = size_ / 24.0;  // drawn on a 24-unit grid
    cr->save();
    cr->translate((get_allocated_width() - size_) / 2.0, (get_allocated_height() - size_) / 2.0);
    cr->scale(s, s);
    cr->push_group();
    cr->set_source_rgb(color.get_red(), color.get_green(), color.get_blue());
    // The ring and the needle, pointing from the lower left to the upper right.
    cr->set_line_width(2);
    cr->arc(12, 12, 9, 0, 2 * M_PI);
    cr->stroke();
    cr->move_to(16.4, 7.6);
    cr->line_to(14.26, 14.26);
    cr->line_to(7.6, 16.4);
    cr->line_to(9.74, 9.74);
    cr->close_path();
    cr->fill();
    // The strike from the upper left to the lower right, with a clear gap on either side so it
    // reads as crossing the compass out rather than as part of it.
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_operator(Cairo::OPERATOR_CLEAR);
    cr->set_line_width(4);
    cr->move_to(3.5, 3.5);
    cr->line_to(20.5, 20.5);
    cr->stroke();
    cr->set_operator(Cairo::OPERATOR_OVER);
    cr->set_line_width(2);
    cr->move_to(3.5, 3.5);
    cr->line_to(20.5, 20.5);
    cr->stroke();
    cr->pop_group_to_source();
    cr->paint_with_alpha(color.get_alpha());
    cr->restore();
    return true;
}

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

    // Drawn: the icon themes have no struck-through compass, and their nearest symbols (a map
    // pin struck through, a magnifier over a pin) say "location off" or "find", not "nowhere".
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
