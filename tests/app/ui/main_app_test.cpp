// The composed application: the router's home route inside the frame and host view, the
// not-found screen, a snackbar over the page, and the window close that flushes before quitting.
#include <gtest/gtest.h>

#include <glibmm/main.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/frame/ui/app_frame.h"
#include "app/frame/ui/custom_snackbar.h"
#include "app/root/main_app_state.h"
#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/router/ui/router_view.h"
#include "app/router/ui/screen_registry.h"
#include "app/ui/crash_screen.h"
#include "app/ui/main_app.h"
#include "app_ui_support.h"
#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_provider.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "features/sensitive/widgets/sensitive_privacy_cover.h"
#include "notes/sensitive/sensitive_providers.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

namespace fs = std::filesystem;
namespace gallery = design::gallery;

using testing::drainDetachedTasks;
using testing::privateDataHome;
using testing::pump;

// Waits for the database work the root started (welcome notes on a fresh file): it runs on the
// database's one worker in arrival order, so a statement queued now ends after it.
void settleDatabase(MainApp& app) {
    // The statement reads no table, so it ends as soon as its turn comes, whatever the file holds.
    // Its rows are dropped: what counts is that it finished. It needs the app's container, so call
    // it while `app` still exists.
    runUntilComplete(app.container().read(databaseProvider)->customSelect("SELECT 1"));
}

// Walks the tree with a stack, testing `root` itself first and later children before earlier ones,
// so with two widgets of one name the one met first in that order wins. Visibility plays no part,
// which is how a hidden widget can be found. Null means that no widget reached has the name.
Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
    std::vector<Gtk::Widget*> pending{&root};
    while (!pending.empty()) {
        auto* widget = pending.back();
        pending.pop_back();
        if (widget->get_name() == name) {
            return widget;
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
            for (auto* child : container->get_children()) {
                pending.push_back(child);
            }
        }
    }
    return nullptr;
}

// Each test builds its own MainApp in its body, so the app is already destroyed when TearDown
// drains the detached tasks. gtest runs TearDown after a skipped SetUp too, so the drain also runs
// when there was no display.
class MainAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        privateDataHome();
        if (!gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        bindMainContext();
        // The router outlives a single test, so it is set up once and later tests find it where
        // the previous one left it. A test that navigates therefore ends with `go("/")`.
        if (!hasAppRouter()) {
            configureAppRouter(AppRouteRestorePlan{});
        }
    }
    void TearDown() override { drainDetachedTasks(); }
};

TEST_F(MainAppTest, ShowsTheHomeRouteAndTheNotFoundScreenInsideTheFrame) {
    // No window is passed in. The root widget is drawn by `gallery::render` at a fixed 1280 by 720
    // instead.
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    Gtk::Widget* host = Glib::wrap(app.rootWidget());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(appRouter().currentLocation(), "/");
    ASSERT_NE(app.routerView().pageWidget(appRouter().top().pageKey), nullptr);
    gallery::saveArtifact(gallery::render(*host, 1280, 720), "main-app-home");
    // The home header holds the on-device models' download ring, hidden while none downloads.
    auto* ring = findNamed(*app.routerView().pageWidget(appRouter().top().pageKey),
                           "local-model-download-indicator");
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(ring->get_visible());

    appRouter().go("/unknown?x=1");
    pump();
    const auto notFound = gallery::render(*host, 1280, 720);
    gallery::saveArtifact(notFound, "main-app-not-found");
    EXPECT_EQ(appRouter().top().route.screen, ScreenKind::routeNotFound);

    // The page key is read again because `go` has put another page on top since the last lookup.
    showCustomSnackbar(*app.routerView().pageWidget(appRouter().top().pageKey), "Saved");
    EXPECT_EQ(app.frame().overlay().floatingCount(), 1u);
    gallery::saveArtifact(gallery::render(*host, 1280, 720), "main-app-snackbar");
    appRouter().go("/");
    pump();
    settleDatabase(app);
}

TEST_F(MainAppTest, AScreenThatFailsToBuildIsReplacedByTheCrashView) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    // The factory must be in place before the push, since the page is built by the push and the
    // pump after it. The registry is shared beyond this app, so the empty factory set further down
    // keeps the throwing one from reaching other tests. The check in between is an EXPECT, so a
    // failure still gets to that reset.
    appScreenRegistry().setFactory(ScreenKind::archive,
                                   [](const ScreenContext&) -> std::unique_ptr<Gtk::Widget> {
                                       throw std::runtime_error("archive view failed");
                                   });
    appRouter().push("/archive");
    pump();
    Gtk::Widget* page = app.routerView().pageWidget(appRouter().top().pageKey);
    EXPECT_NE(dynamic_cast<CrashScreen*>(page), nullptr);
    appScreenRegistry().setFactory(ScreenKind::archive, {});
    appRouter().go("/");
    pump();
    settleDatabase(app);
}

TEST_F(MainAppTest, TheWindowsCloseReachesTheRootStateAsPaused) {
    // Declared before the app, which is handed its raw pointer, so the window is destroyed after
    // the app.
    Gtk::Window window;
    MainApp app(design::ThemeStartupSnapshot{}, window.gobj(), nullptr);
    window.add(*Glib::wrap(app.rootWidget()));
    window.show_all();
    pump();
    // GTK ignores a close on a window that is not realized, hence the `show_all` above. The close
    // request is delivered from the main loop, so the state can be checked after the next pump.
    window.close();
    pump();
    EXPECT_EQ(app.root().lifecycleState(), AppLifecycleState::paused);
    settleDatabase(app);
    window.remove();
}

TEST_F(MainAppTest, TheVaultHearsTheLifecycleAndItsCoverIsTheTopLayer) {
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto* cover = dynamic_cast<sensitive::SensitivePrivacyCover*>(
        app.frame().layer(FrameLayer::privacyCover));
    ASSERT_NE(cover, nullptr);
    // Two enums share the name AppLifecycleState: the root takes the app's one, the provider
    // reports the vault's. Going to inactive and then back to resumed makes the reported value
    // change twice, so a value stuck at either one fails a check.
    app.root().didChangeLifecycle(AppLifecycleState::inactive);
    EXPECT_EQ(app.container().read(sensitive::reportedLifecycleProvider),
              sensitive::AppLifecycleState::inactive);
    app.root().didChangeLifecycle(AppLifecycleState::resumed);
    EXPECT_EQ(app.container().read(sensitive::reportedLifecycleProvider),
              sensitive::AppLifecycleState::resumed);
    // The resume starts a catch-up probe and other work on the database: let it end first.
    pump();
    settleDatabase(app);
}

}  // namespace
}  // namespace kestrova::app
