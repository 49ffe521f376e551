// The interactive start-up inside an engine view, on a database written at schema 91 whose
// upgrade fails: the failure screen replaces the splash, and "Try again" once the fault is gone
// reaches the running application in the same process.
#include "app/ui/startup_shell.h"

#include <gtest/gtest.h>

#include <gtkmm/eventbox.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/ui/database_update_failed_screen.h"
#include "app/ui/main_app.h"
#include "app/ui/startup_splash.h"
#include "app_ui_support.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_provider.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "db/db_test_support.h"
#include "db/migration/migration_test_support.h"
#include "db/query/session.h"
#include "db/startup/startup_open.h"
#include "design/icons/app_icon.h"
#include "engine/plugin_registry.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

namespace fs = std::filesystem;
namespace dbt = db::testing;
namespace gallery = design::gallery;

template <typename W>
W* rootViewAs(Gtk::EventBox& view) {
    return dynamic_cast<W*>(view.get_child());
}

bool themeSearchesAppIcons() {
    const auto path = Gtk::IconTheme::get_default()->get_search_path();
    return std::find(path.begin(), path.end(), design::appIconDir()) != path.end();
}

TEST(StartupShellTest, AFailedUpgradeHoldsStartUpUntilTryAgainReachesTheApp) {
    const fs::path data = testing::privateDataHome();
    if (!gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    const fs::path file = data / "app.kestrova" / "kestrova_db.sqlite";
    // Whatever an earlier test of this process left there goes first.
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    dbt::buildFixture("v91", file);

    Gtk::Window window;
    window.set_default_size(800, 600);
    Gtk::EventBox view;
    window.add(view);
    window.show_all();
    engine::PluginRegistry plugins(GTK_WIDGET(view.gobj()));
    engine::EngineHandle handle(GTK_WIDGET(view.gobj()), plugins, {}, "");

    StartupShell shell(handle);
    StartupSteps steps = shell.steps();
    // The first open meets a fault in the last upgrade step; the screen's retry opens the
    // default database, which no longer fails.
    steps.openDatabase = [path = file.string()] {
        return db::openDatabaseBeforeStartup([path] {
            auto database = std::make_unique<db::AppDatabase>(path);
            db::installMigrationStrategy(*database,
                                         {.steps = {.beforeStep = [](int step, db::Session&) {
                                              if (step == 92) {
                                                  throw std::runtime_error("injected fault");
                                              }
                                          }}});
            return database;
        });
    };
    steps.configureRouter = [](const AppRouteRestorePlan& plan) {
        if (!hasAppRouter()) {
            configureAppRouter(plan);
        }
    };
    // The app's icons are on the theme's path before anything is shown: the launcher's window
    // icon loads the theme while the database opens, and a path added after that load read the
    // whole theme again during the first screen. An earlier test may have added them already.
    {
        auto theme = Gtk::IconTheme::get_default();
        auto path = theme->get_search_path();
        std::erase(path, Glib::ustring(design::appIconDir()));
        theme->set_search_path(path);
    }
    bool splashShown = false;
    bool iconsBeforeSplash = false;
    auto showSplash = std::move(steps.showSplash);
    steps.showSplash = [&] {
        iconsBeforeSplash = themeSearchesAppIcons();
        showSplash();
        splashShown = rootViewAs<StartupSplash>(view) != nullptr;
    };
    spawn(runStartup(std::move(steps)), "test start-up");

    ASSERT_TRUE(
        dbt::pumpUntil([&] { return rootViewAs<DatabaseUpdateFailedScreen>(view) != nullptr; },
                       std::chrono::seconds(20)));
    EXPECT_TRUE(splashShown);
    EXPECT_TRUE(iconsBeforeSplash);
    auto* screen = rootViewAs<DatabaseUpdateFailedScreen>(view);
    EXPECT_EQ(screen->title().get_text(), "Kestrova couldn't finish updating");
    EXPECT_EQ(shell.mainApp(), nullptr);
    EXPECT_EQ(dbt::userVersion(file), 91);
    testing::pump();

    screen->tryAgain();
    ASSERT_TRUE(
        dbt::pumpUntil([&] { return shell.mainApp() != nullptr; }, std::chrono::seconds(20)));
    EXPECT_EQ(dbt::userVersion(file), db::AppDatabase::schemaVersion);
    EXPECT_EQ(appRouter().currentLocation(), "/");
    EXPECT_EQ(view.get_child()->gobj(), GTK_WIDGET(shell.mainApp()->rootWidget()));
    testing::pump();
    runUntilComplete(shell.mainApp()->container().read(databaseProvider)->customSelect("SELECT 1"));
    view.remove();
}

// Notes saved by a newer build: the screen has nothing behind it, so Escape and Ctrl+Q both close
// the window as its × does (the launcher then keeps its size and ends the app).
TEST(StartupShellTest, EscapeAndCtrlQCloseTheNeedsANewerVersionScreen) {
    const fs::path data = testing::privateDataHome();
    if (!gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "the display has no XTEST";
    }
    const fs::path file = data / "app.kestrova" / "kestrova_db.sqlite";
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    dbt::createCurrentDatabase(file);
    const std::int64_t current = dbt::userVersion(file);
    dbt::RawDb(file).exec("PRAGMA user_version = " + std::to_string(current + 40));

    Gtk::Window window;
    window.set_default_size(800, 600);
    Gtk::EventBox view;
    window.add(view);
    int closes = 0;
    window.signal_delete_event().connect([&closes](GdkEventAny*) {
        ++closes;
        return true;  // kept, so the next key can be tried
    });
    window.show_all();
    window.present();
    engine::PluginRegistry plugins(GTK_WIDGET(view.gobj()));
    engine::EngineHandle handle(GTK_WIDGET(view.gobj()), plugins, {}, "");

    auto shell = std::make_unique<StartupShell>(handle);
    StartupSteps steps = shell->steps();
    steps.configureRouter = [](const AppRouteRestorePlan& plan) {
        if (!hasAppRouter()) {
            configureAppRouter(plan);
        }
    };
    spawn(runStartup(std::move(steps)), "test start-up");
    ASSERT_TRUE(
        dbt::pumpUntil([&] { return rootViewAs<DatabaseUpdateFailedScreen>(view) != nullptr; },
                       std::chrono::seconds(20)));
    auto* screen = rootViewAs<DatabaseUpdateFailedScreen>(view);
    EXPECT_EQ(screen->title().get_text(), "Kestrova needs a newer version");
    ASSERT_TRUE(dbt::pumpUntil([&] { return window.property_is_active().get_value(); },
                               std::chrono::seconds(5)));

    struct Key {
        std::initializer_list<unsigned int> chord;
        const char* name;
    };
    for (const Key& key :
         {Key{{GDK_KEY_Escape}, "Escape"}, Key{{GDK_KEY_Control_L, GDK_KEY_q}, "Ctrl+Q"}}) {
        const int before = closes;
        gtk_test::keyChord(key.chord);
        EXPECT_TRUE(dbt::pumpUntil([&] { return closes == before + 1; }, std::chrono::seconds(5)))
            << key.name;
    }
    // Other keys leave the screen alone.
    gtk_test::keyChord({GDK_KEY_q});
    testing::pump();
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(shell->mainApp(), nullptr);
    EXPECT_EQ(dbt::userVersion(file), current + 40);

    // A newer build's notes gone, "Try again" starts the app (and ends the start-up).
    fs::remove_all(file.parent_path());
    screen->tryAgain();
    ASSERT_TRUE(
        dbt::pumpUntil([&] { return shell->mainApp() != nullptr; }, std::chrono::seconds(20)));
    testing::pump();
    view.remove();
    // The app's start-up work still in flight (a first start's welcome notes) ends with it; its
    // last steps wait on the main loop, which the test runs until they are done.
    shell.reset();
    testing::drainDetachedTasks();
}

TEST(StartupShellTest, TheStartUpOpenSwitchesAFileWithoutAutoVacuumToIncremental) {
    const fs::path data = testing::privateDataHome();
    const fs::path file = data / "app.kestrova" / "kestrova_db.sqlite";
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    dbt::createCurrentDatabase(file);
    {
        // A file from before incremental vacuum: switching needs the full rewrite.
        dbt::RawDb raw(file);
        raw.exec("PRAGMA journal_mode=DELETE; PRAGMA auto_vacuum=NONE; VACUUM;");
        ASSERT_EQ(raw.integer("PRAGMA auto_vacuum"), 0);
    }
    bindMainContext();
    EXPECT_FALSE(runUntilComplete(openAndTidyDatabase()));
    EXPECT_EQ(dbt::RawDb(file).integer("PRAGMA auto_vacuum"), 2);
    EXPECT_EQ(dbt::userVersion(file), db::AppDatabase::schemaVersion);
}

}  // namespace
}  // namespace kestrova::app
