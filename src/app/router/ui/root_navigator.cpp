/*
 * Looks the window up afresh on each call, giving null when the attached view's topmost widget
 * isn't a window.
 */
#include "app/router/ui/root_navigator.h"

#include "app/router/ui/router_view.h"

namespace kestrova {

Gtk::Window* NavigatorKey::window() const {
    if (view_ == nullptr) {
        return nullptr;
    }
    return dynamic_cast<Gtk::Window*>(view_->get_toplevel());
}

NavigatorKey& rootNavigatorKey() {
    static NavigatorKey key("root");
    return key;
}

}  // namespace kestrova
