// Structured blocks typed with real keys: a table made from the slash menu and filled cell by
// cell with Tab, with a formula over a column; what was typed must be where it was typed, the
// history must walk back and forth with the keys, and the note must be whole after a quit and
// a start on the same profile.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string newestBody(const JourneyApp& app, const std::string& before) {
    return app.queryValue("SELECT body FROM thoughts WHERE id > " + before + " AND deleted = 0")
        .value_or("");
}

std::string focusName(const JourneyApp& app) {
    GtkWidget* focus = gtk_window_get_focus(app.window());
    return focus != nullptr ? G_OBJECT_TYPE_NAME(focus) : "nothing";
}

// The table as the note's Markdown body holds it after its heading line.
const std::string kHeader = "| Item | Column 2Cost | Column 3Note |\n| --- | --- | --- |\n";
const std::string kFilled = kHeader +
                            "| apples | 3 | fresh |\n| pears | 4 | ripe |\n"
                            "| Total | \\=SUM(B2:B3) |  |";
const std::string kChanged = kHeader +
                             "| apples | 5 | fresh |\n| pears | 4 | ripe |\n"
                             "| Total | \\=SUM(B2:B3) |  |";
const std::string kEmpty =
    "| Column 1 | Column 2 | Column 3 |\n| --- | --- | --- |\n|  |  |  |\n|  |  |  |";

// The first start: a table from the slash menu, filled with Tab (the last Tab adds the row of
// the total), a sum over the column, a number changed from the grid, then every step undone
// and redone with the keys, and Ctrl+Q.
void firstStartFillsATable(const fs::path& profile) {
    JourneyOptions options;
    options.profile = profile;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    const auto body = [&] { return newestBody(app, before); };
    const auto bodyIs = [&](const std::string& table) {
        return app.waitFor([&] { return body() == "Budget\n\n" + table + "\n"; });
    };
    app.keys({GDK_KEY_Control_L, GDK_KEY_n});
    ASSERT_TRUE(app.waitFor([&] { return textHasKeyboard(app); })) << app.describeShown();
    app.type("Budget\n/table");
    ASSERT_NE(app.waitForText("Insert an editable table"), nullptr) << app.describeShown();
    app.keys({GDK_KEY_Return});
    ASSERT_TRUE(app.waitFor([&] { return focusName(app) == "gtkmm__GtkEntry"; }))
        << "the first cell never took the keys: " << focusName(app);
    // A look at the new table: its history step lands (400 ms after the last change).
    app.pump(600ms);
    bool first = true;
    for (const char* cell : {"Item", "Cost", "Note", "apples", "3", "fresh", "pears", "4", "ripe",
                             "Total", "=SUM(B2:B3)"}) {
        if (!first) {
            app.keys({GDK_KEY_Tab});
        }
        first = false;
        app.type(cell);
    }
    app.keys({GDK_KEY_Escape});
    ASSERT_TRUE(bodyIs(kFilled)) << testing::PrintToString(body());
    saveScreenshot(app, "blocks-table-filled");
    // From the total's cell up to the first price, typed over from the grid: the sum reads it.
    app.pump(600ms);
    app.keys({GDK_KEY_Up});
    app.keys({GDK_KEY_Up});
    app.type("5");
    app.keys({GDK_KEY_Escape});
    ASSERT_TRUE(bodyIs(kChanged)) << body();
    saveScreenshot(app, "blocks-table-total-9");

    // Each Ctrl+Z one step back, the first of them from the grid; the redo walks forward again.
    app.pump(600ms);
    for (const std::string& table : {kFilled, kEmpty}) {
        app.keys({GDK_KEY_Control_L, GDK_KEY_z});
        EXPECT_TRUE(bodyIs(table)) << "after Ctrl+Z, with the keys at " << focusName(app) << ":\n"
                                   << testing::PrintToString(body());
    }
    for (const std::string& table : {kFilled, kChanged}) {
        app.keys({GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_z});
        EXPECT_TRUE(bodyIs(table))
            << "after Ctrl+Shift+Z, with the keys at " << focusName(app) << ":\n"
            << body();
    }
    app.keys({GDK_KEY_Control_L, GDK_KEY_q});
    EXPECT_TRUE(app.waitFor(
        [&] {
            GtkWindow* window = app.window();
            return window == nullptr || !gtk_widget_get_visible(GTK_WIDGET(window));
        },
        20s))
        << "the window stayed";
}

TEST(BlocksJourney, ATableFilledWithTabSumsItsColumnWalksItsHistoryAndIsThereAfterARestart) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        firstStartFillsATable(first);
        return;
    }
    char pattern[] = "/tmp/kestrova-journey-XXXXXX";
    ASSERT_NE(g_mkdtemp(pattern), nullptr);
    const fs::path profile = pattern;
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removeAtEnd{profile};
    ASSERT_TRUE(runFirstStart(profile)) << "the first start failed (its output is above)";

    JourneyOptions options;
    options.profile = profile;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string id =
        app.queryValue("SELECT id FROM thoughts WHERE body LIKE 'Budget%' AND deleted = 0")
            .value_or("");
    ASSERT_FALSE(id.empty()) << "the note is gone";
    EXPECT_EQ(app.queryValue("SELECT body FROM thoughts WHERE id = " + id),
              "Budget\n\n" + kChanged + "\n");
    app.laterStart({"kestrova://thought/" + id});
    ASSERT_TRUE(app.waitFor([&] { return noteTextView(app) != nullptr; })) << app.describeShown();
    // The formula is still one: the body's cells keep its source.
    EXPECT_NE(app.queryValue("SELECT body_json FROM thoughts WHERE id = " + id)
                  .value_or("")
                  .find("SUM(B2:B3)"),
              std::string::npos);
    saveScreenshot(app, "blocks-table-after-restart");
}

}  // namespace
}  // namespace kestrova::journeys
