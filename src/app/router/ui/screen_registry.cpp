/*
 * Picks the widget for a screen: an installed factory comes first, the built-in not-found page
 * stands in for routeNotFound alone, and anything else ends in an exception.
 */
#include "app/router/ui/screen_registry.h"

#include <stdexcept>
#include <string>

#include "app/router/ui/route_not_found_screen.h"

namespace kestrova {

namespace {

std::unique_ptr<Gtk::Widget> notFoundPage(const ScreenContext& context) {
    const auto* args = std::get_if<RouteNotFoundArgs>(&context.entry.route.args);
    const std::string path = args != nullptr ? args->path : context.entry.route.parsed.path;
    // The callback can run long after `context` is gone, so it captures the router's address
    // instead; the router must outlive the screen.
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

bool ScreenRegistry::hasFactory(ScreenKind kind) const {
    return kind == ScreenKind::routeNotFound || factories_.contains(kind);
}

std::unique_ptr<Gtk::Widget> ScreenRegistry::build(const ScreenContext& context) const {
    if (const auto it = factories_.find(context.screen); it != factories_.end()) {
        // A factory that gives null falls through to the throw below, even for routeNotFound: the
        // built-in page serves only when no factory is set.
        if (auto widget = it->second(context)) {
            return widget;
        }
    } else if (context.screen == ScreenKind::routeNotFound) {
        return notFoundPage(context);
    }
    throw std::logic_error("No screen is installed for " + std::string(screenName(context.screen)) +
                           " (" + context.entry.route.location + ")");
}

ScreenRegistry& appScreenRegistry() {
    static ScreenRegistry registry;
    return registry;
}

}  // namespace kestrova
