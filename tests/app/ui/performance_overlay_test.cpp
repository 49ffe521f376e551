// The performance overlay behind its switch, in the composed app: off (as the app ships) the
// frame has no performance layer; with the switch turned on, the overlay sits in its corner over
// the page and a real click on it opens the performance route with the profiler's snapshot.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include <any>
#include <memory>

#include "app/debug_flags.h"
#include "app/frame/ui/app_frame.h"
#include "app/router/app_router.h"
#include "app/ui/debug_performance_overlay.h"
#include "app/ui/main_app.h"
#include "app_start_support.h"
#include "app_ui_support.h"
#include "support/xtest_input.h"

namespace kestrova::app {
namespace {

class SwitchedOn : public DebugPerformanceEnabledController {
  public:
    Task<bool> build() override { co_return true; }
};

TEST(PerformanceOverlayUi, ShownOnlyBehindTheSwitchAndOpensThePerformanceRoute) {
    if (const char* skip = testing::startAtHome(testing::NeedsXTest::yes)) {
        GTEST_SKIP() << skip;
    }
    {
        MainApp shipped(design::ThemeStartupSnapshot{}, nullptr, nullptr);
        gtk_test::pumpUntil(
            [&] { return shipped.container().read(debugPerformanceEnabledProvider).hasValue(); },
            2000);
        EXPECT_FALSE(shipped.frame().performanceEnabled());
        EXPECT_EQ(shipped.frame().layer(FrameLayer::performance), nullptr);
    }
    appRouter().go("/");
    LaunchOptions launch;
    launch.containerOverrides.push_back(debugPerformanceEnabledProvider.overrideWith(
        [] { return std::make_shared<SwitchedOn>(); }));
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr, std::move(launch));
    Gtk::Window window;
    window.set_default_size(1000, 700);
    window.move(0, 0);
    window.add(*Glib::wrap(app.rootWidget()));
    window.show_all();
    window.present();
    DebugPerformanceOverlay* overlay = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            overlay =
                dynamic_cast<DebugPerformanceOverlay*>(app.frame().layer(FrameLayer::performance));
            return app.frame().performanceEnabled() && overlay != nullptr &&
                   overlay->button().get_mapped();
        },
        5000));
    // In its corner, not over the whole page.
    EXPECT_LT(overlay->get_allocated_width(), window.get_allocated_width() / 2);
    gtk_test::clickCentre(GTK_WIDGET(overlay->button().gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return appRouter().currentLocation() == "/debug-performance"; }, 5000));
    EXPECT_NE(std::any_cast<DebugPerformanceSnapshot>(&appRouter().top().extra), nullptr);
    appRouter().go("/");
    window.remove();
    testing::drainDetachedTasks();
}

}  // namespace
}  // namespace kestrova::app
