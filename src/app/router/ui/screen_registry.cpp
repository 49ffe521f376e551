#include "app/router/ui/screen_registry.h"

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include "app/router/ui/route_not_found_screen.h"

namespace kestrova {

namespace {

constexpr int kOverlayPlaceholderWidth = 420;

// A screen whose subsystem has not landed yet: its name and the location it was opened for.
std::unique_ptr<Gtk::Widget> placeholderPage(const ScreenContext& context) {
    auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::make_managed<Gtk::Label>(std::string(screenName(context.screen)));
    title->get_style_context()->add_class("title");
    auto* location = Gtk::make_managed<Gtk::Label>(context.entry.route.location);
    location->get_style_context()->add_class("dim-label");
    box->pack_start(*title, Gtk::PACK_SHRINK);
    box->pack_start(*location, Gtk::PACK_SHRINK);
    box->show_all();
    if (context.screen != ScreenKind::desktopSettingsOverlay) {
        box->set_name(std::string(screenName(context.screen)));
        return box;
    }
    // The overlay is a panel at the window's left edge; the rest of the window is its barrier.
    auto panel = std::make_unique<Gtk::EventBox>();
    panel->set_name(std::string(screenName(context.screen)));
    panel->get_style_context()->add_class("background");
    panel->set_halign(Gtk::ALIGN_START);
    panel->set_size_request(kOverlayPlaceholderWidth, -1);
    panel->add(*Gtk::manage(box.release()));
    panel->show_all();
    return panel;
}

std::unique_ptr<Gtk::Widget> notFoundPage(const ScreenContext& context) {
    const auto* args = std::get_if<RouteNotFoundArgs>(&context.entry.route.args);
    const std::string path = args != nullptr ? args->path : context.entry.route.parsed.path;
    AppRouter* router = &context.router;
    auto screen = std::make_unique<RouteNotFoundScreen>(path, [router] { router->go("/"); });
    screen->show_all();
    return screen;
}

}  // namespace

void ScreenRegistry::setFactory(ScreenKind kind, ScreenFactory factory) {
    if (factory) {
        factories_[kind] = std::move(factory);
    } else {
        factories_.erase(kind);
    }
}

std::unique_ptr<Gtk::Widget> ScreenRegistry::build(const ScreenContext& context) const {
    if (const auto it = factories_.find(context.screen); it != factories_.end()) {
        if (auto widget = it->second(context)) {
            return widget;
        }
    }
    if (context.screen == ScreenKind::routeNotFound) {
        return notFoundPage(context);
    }
    return placeholderPage(context);
}

ScreenRegistry& appScreenRegistry() {
    static ScreenRegistry registry;
    return registry;
}

}  // namespace kestrova
