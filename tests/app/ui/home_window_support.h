// The composed app shown as a user starts it: its root in a window at the screen's corner, the
// home screen on top of the router.
#pragma once

#include <gtkmm/window.h>

#include <memory>

#include "app/router/app_router.h"
#include "app/ui/main_app.h"
#include "features/home_screen/widgets/home_screen.h"
#include "support/xtest_input.h"

namespace kestrova::app::testing {

// The home screen when it is the page on top, else null.
inline home::HomeScreen* homeOnTop(MainApp& app) {
    return dynamic_cast<home::HomeScreen*>(app.routerView().pageWidget(appRouter().top().pageKey));
}

// The app's root in a shown width × height window, once the home shows its content and the
// window has the keyboard (null when that never came).
inline std::unique_ptr<Gtk::Window> showAtHome(MainApp& app, int width, int height) {
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, height);
    window->move(0, 0);
    window->add(*Glib::wrap(app.rootWidget()));
    window->show_all();
    window->present();
    const bool ready = gtk_test::pumpUntil(
        [&] {
            auto* screen = homeOnTop(app);
            return screen != nullptr && screen->get_mapped() && screen->mainState() == "content" &&
                   window->has_toplevel_focus();
        },
        10000);
    return ready ? std::move(window) : nullptr;
}

}  // namespace kestrova::app::testing
