// The drawer on the real router view: it fades in over a dimmed home, a page opens inside it,
// and a tap on the barrier beside it closes the whole overlay.
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>

#include "app/router/ui/router_view.h"
#include "features/settings_screen/ui/shell/settings_body.h"
#include "features/settings_screen/ui/shell/settings_list.h"
#include "features/settings_screen/ui/shell/settings_navigator.h"
#include "features/settings_screen/ui/shell/settings_screens.h"
#include "settings_ui_support.h"

namespace kestrova::settings::testing {
namespace {

// Puts a RouterView on a real AppRouter into the test window, with a plain label as home and the
// drawer as the overlay route. The host's popRoute is tied to the same router, so a drawer that
// closes itself leaves the stack it was opened on.
class SettingsRouteTest : public SettingsUiTest {
  protected:
    void SetUp() override {
        SettingsUiTest::SetUp();
        // The base set-up can skip the test; the rest must then not run, and view stays null.
        if (IsSkipped()) {
            return;
        }
        // Switched on so that the fade runs and isAnimating() has something to report.
        Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
        screens.setFactory(ScreenKind::home, [](const ScreenContext&) {
            return std::make_unique<Gtk::Label>("home");
        });
        screens.setFactory(ScreenKind::desktopSettingsOverlay,
                           [this](const ScreenContext&) -> std::unique_ptr<Gtk::Widget> {
                               return std::make_unique<DesktopSettingsOverlayScreen>(host);
                           });
        host->popRoute = [this] { router.pop(); };
        view = std::make_unique<RouterView>(router, screens);
        show(*view, 1280, 800);
    }
    void TearDown() override {
        // The view belongs to the fixture, not to the window, so it is taken out of the window
        // before view.reset() destroys it. The base tear-down comes last.
        if (window) {
            window->remove();
        }
        view.reset();
        SettingsUiTest::TearDown();
    }

    AppRouter router{"/"};
    ScreenRegistry screens;
    // Declared after the router and the registry it is built from, so it is also destroyed before
    // them.
    std::unique_ptr<RouterView> view;
};

TEST_F(SettingsRouteTest, TheDrawerIsDrawnOpensPagesInsideAndTheBarrierClosesAll) {
    router.push("/settings");
    auto* drawer =
        dynamic_cast<DesktopSettingsOverlayScreen*>(view->pageWidget(router.top().pageKey));
    ASSERT_NE(drawer, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !view->isAnimating(); }));
    ASSERT_TRUE(pumpUntil([&] { return drawer->body().row("Theme") != nullptr; }));
    // The drawer's surface is on screen beside the dimmed page (read back from the display).
    pumpUntil([] { return false; }, std::chrono::milliseconds(150));
    auto image =
        Gdk::Pixbuf::create(window->get_window(), 0, 0, window->get_width(), window->get_height());
    ASSERT_TRUE(image);
    const auto& scheme = design::ThemeRuntime::instance().drawn().scheme;
    // At x = 300 the sample lies in the drawer, at x = 900 beside it over the dimmed home.
    const unsigned inside = design::gallery::pixelAt(image, 300, 400);
    const unsigned beside = design::gallery::pixelAt(image, 900, 400);
    EXPECT_NE(inside, beside);
    // Compares the red channel alone, bits 16 to 23 of the pixel, and allows 12 steps of
    // difference.
    EXPECT_NEAR(static_cast<int>((inside >> 16) & 0xFF), design::redOf(scheme.surface), 12);
    design::gallery::saveArtifact(image, "route-drawer-1280");

    drawer->body().row("Theme")->activate();
    EXPECT_EQ(drawer->navigator().depth(), 2);
    EXPECT_EQ(router.stack().size(), 2u) << "the page opened inside the drawer, not on the router";

    // Only direct children are searched, so a drawing area deeper inside the drawer is not taken
    // for the barrier.
    Gtk::DrawingArea* barrier = nullptr;
    for (Gtk::Widget* child : view->get_children()) {
        if (auto* area = dynamic_cast<Gtk::DrawingArea*>(child)) {
            barrier = area;
        }
    }
    ASSERT_NE(barrier, nullptr);
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free releases the event's window, so the event needs a reference of its own;
    // without it the barrier would lose one it still relies on.
    press->button.window = GDK_WINDOW(g_object_ref(barrier->get_window()->gobj()));
    press->button.x = 900;
    press->button.y = 400;
    press->button.button = 1;
    // An event made by hand carries no device, so the seat's pointer is set on it.
    gdk_event_set_device(
        press, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(press);
    gdk_event_free(press);
    ASSERT_TRUE(pumpUntil([&] { return router.stack().size() == 1 && !view->isAnimating(); }));
    EXPECT_EQ(router.currentLocation(), "/");
}

}  // namespace
}  // namespace kestrova::settings::testing
