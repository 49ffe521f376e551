// Which widget each screen of the route table is: one factory per screen kind, installed by the
// app's composition with setFactory. A screen without one is a wiring fault: building it throws,
// so the app shows its crash view and logs the error instead of an empty page.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <map>
#include <memory>

#include "app/router/app_router.h"

namespace kestrova {

// Valid while the factory runs (the entry is the view's own copy).
struct ScreenContext {
    AppRouter& router;
    const RouteEntry& entry;
    ScreenKind screen;  // after the window-size rule (settings page or overlay)
};

using ScreenFactory = std::function<std::unique_ptr<Gtk::Widget>(const ScreenContext&)>;

class ScreenRegistry {
  public:
    // Replaces the factory of one screen kind (an empty factory restores the default).
    void setFactory(ScreenKind kind, ScreenFactory factory);
    // Whether `kind` can be built (the not-found screen always can).
    bool hasFactory(ScreenKind kind) const;
    // The screen's widget: its factory's, or the not-found screen for routeNotFound. Throws
    // std::logic_error naming the screen when no factory is installed or it gave nothing.
    std::unique_ptr<Gtk::Widget> build(const ScreenContext& context) const;

  private:
    std::map<ScreenKind, ScreenFactory> factories_;
};

// The registry the app's router view uses.
ScreenRegistry& appScreenRegistry();

}  // namespace kestrova
