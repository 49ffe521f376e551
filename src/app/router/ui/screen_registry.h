// Which widget each screen of the route table is: one factory per screen kind. Screens whose
// subsystem has not landed yet get a named placeholder page; their issue installs the real
// factory with setFactory.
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
    // The screen's widget: its factory's, the not-found screen for routeNotFound, or a
    // placeholder page named after the screen.
    std::unique_ptr<Gtk::Widget> build(const ScreenContext& context) const;

  private:
    std::map<ScreenKind, ScreenFactory> factories_;
};

// The registry the app's router view uses.
ScreenRegistry& appScreenRegistry();

}  // namespace kestrova
