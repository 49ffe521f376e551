// An idle window writes nothing: once the start's work has settled, the composed app left alone
// on its home screen commits nothing to the database (a commit by the app changes what a second
// connection reads as the file's data version).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <gtkmm/window.h>

#include <memory>

#include "app/router/app_router.h"
#include "app/router/ui/router_view.h"
#include "app/ui/main_app.h"
#include "app_start_support.h"
#include "app_ui_support.h"
#include "core/async/run_until_complete.h"
#include "db/database_provider.h"
#include "features/home_screen/widgets/home_screen.h"
#include "support/gtk_pump.h"

namespace kestrova::app {
namespace {

using testing::drainDetachedTasks;

std::int64_t dataVersion(sqlite3* reader) {
    sqlite3_stmt* statement = nullptr;
    std::int64_t version = -1;
    if (sqlite3_prepare_v2(reader, "PRAGMA data_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        version = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return version;
}

TEST(IdleWritesTest, AnIdleHomeWindowCommitsNothing) {
    if (const char* skip = testing::startAtHome(testing::NeedsXTest::no)) {
        GTEST_SKIP() << skip;
    }
    auto app = std::make_unique<MainApp>(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    auto window = std::make_unique<Gtk::Window>();
    window->set_default_size(1280, 720);
    window->add(*Glib::wrap(app->rootWidget()));
    window->show_all();
    window->present();
    const auto home = [&] {
        return dynamic_cast<home::HomeScreen*>(
            app->routerView().pageWidget(appRouter().top().pageKey));
    };
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return home() != nullptr && home()->mainState() == "content"; }, 10000));
    auto database = app->container().read(databaseProvider);
    // The start's own work (welcome notes, the first list's follow-ups) ends first.
    gtk_test::pump(5000);
    runUntilComplete(database->customSelect("SELECT 1"));

    sqlite3* reader = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(database->openedPath().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    const std::int64_t before = dataVersion(reader);
    ASSERT_GE(before, 0);
    // Longer than two of any ten-second habit: nothing changes, so nothing may be written.
    gtk_test::pump(22000);
    runUntilComplete(database->customSelect("SELECT 1"));
    EXPECT_EQ(dataVersion(reader), before) << "the idle window committed to the database";
    sqlite3_close(reader);

    window->remove();
    window.reset();
    app.reset();
    drainDetachedTasks();
}

}  // namespace
}  // namespace kestrova::app
