// Structured blocks typed with real keys: a table made from the slash menu and filled cell by
// cell with Tab, with a formula over a column; task lines and lists continued with Enter and
// ended on an empty item, a code block with a Tab inside and left with Enter and the arrows, the
// inline calculator's answer taken with Shift+Enter. What was typed must be where it was typed,
// the history must walk back and forth with the keys, and the note must be whole after a quit
// and a start on the same profile.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "journeys/temporary_profile.h"

namespace kestrova::journeys {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string newestBody(const JourneyApp& app, const std::string& before) {
    return app.queryValue("SELECT body FROM thoughts WHERE id > " + before + " AND deleted = 0")
        .value_or("");
}

// The open note's text as its view shows it.
std::string shownText(const JourneyApp& app) {
    return textOfView(noteTextView(app));
}

// The window went (Ctrl+Q ends the app).
bool windowGone(const JourneyApp& app) {
    GtkWindow* window = app.window();
    return window == nullptr || !gtk_widget_get_visible(GTK_WIDGET(window));
}

// A fresh profile folder, removed at the end.
std::string focusName(const JourneyApp& app) {
    GtkWidget* focus = gtk_window_get_focus(app.window());
    return focus != nullptr ? G_OBJECT_TYPE_NAME(focus) : "nothing";
}

// The bodies of the newest note's history steps, oldest first.
std::vector<std::string> historySteps(const JourneyApp& app, const std::string& before) {
    std::vector<std::string> steps;
    for (const Row& row : app.query("SELECT body FROM thought_editor_history_entries WHERE "
                                    "thought_id = (SELECT MAX(id) FROM thoughts WHERE id > " +
                                    before + ") ORDER BY sequence")) {
        steps.push_back(row.empty() ? "" : row.front().value_or(""));
    }
    return steps;
}

// The table as the note's Markdown body holds it after its heading line (an empty line follows
// it, then the note's empty last line).
const std::string kHeader = "| Item | Cost | Note |\n| --- | --- | --- |\n";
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
        return app.waitFor([&] { return body() == "Budget\n\n" + table + "\n\n"; });
    };
    const auto steps = [&] { return testing::PrintToString(historySteps(app, before)); };
    // The newest step of the history holds the table: the pause after the last key (400 ms)
    // made its checkpoint.
    const auto lastStepIs = [&](const std::string& table) {
        return app.waitFor([&] {
            const std::vector<std::string> all = historySteps(app, before);
            return !all.empty() && all.back() == "Budget\n\n" + table + "\n\n";
        });
    };
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    app.type("Budget\n/table");
    ASSERT_NE(app.waitForText("Insert an editable table"), nullptr) << app.describeShown();
    app.keys({GDK_KEY_Return});
    ASSERT_TRUE(app.waitFor([&] { return focusName(app) == "gtkmm__GtkEntry"; }))
        << "the first cell never took the keys: " << focusName(app);
    // A look at the new table: its history step lands.
    ASSERT_TRUE(lastStepIs(kEmpty)) << steps();
    // Filled without a pause, as a quick typist's keys reach a busy window (they wait in the X
    // server and come in one burst): the whole fill is one step. Typed key by key with the loop
    // run in between, the journey's own pauses grew past the history's 400 ms on a loaded
    // machine and the fill came back in two steps.
    bool first = true;
    for (const char* cell : {"Item", "Cost", "Note", "apples", "3", "fresh", "pears", "4", "ripe",
                             "Total", "=SUM(B2:B3)"}) {
        if (!first) {
            app.keysWhileBusy({GDK_KEY_Tab});
        }
        first = false;
        app.typeWhileBusy(cell);
    }
    app.keysWhileBusy({GDK_KEY_Escape});
    ASSERT_TRUE(bodyIs(kFilled)) << testing::PrintToString(body());
    ASSERT_TRUE(lastStepIs(kFilled)) << steps();
    const std::vector<std::string> filled = historySteps(app, before);
    ASSERT_GE(filled.size(), 2u);
    EXPECT_EQ(filled[filled.size() - 2], "Budget\n\n" + kEmpty + "\n\n")
        << "the fill is not one step of the history: " << steps();
    saveScreenshot(app, "blocks-table-filled");
    // From the total's cell up to the first price, typed over from the grid: the sum reads it.
    app.keys({GDK_KEY_Up});
    app.keys({GDK_KEY_Up});
    app.type("5");
    app.keys({GDK_KEY_Escape});
    ASSERT_TRUE(bodyIs(kChanged)) << body();
    ASSERT_TRUE(lastStepIs(kChanged)) << steps();
    saveScreenshot(app, "blocks-table-total-9");

    // Each Ctrl+Z one step back, the first of them from the grid; the redo walks forward again.
    for (const std::string& table : {kFilled, kEmpty}) {
        app.keys({GDK_KEY_Control_L, GDK_KEY_z});
        EXPECT_TRUE(bodyIs(table))
            << "after Ctrl+Z, with the keys at " << focusName(app) << ":\n"
            << testing::PrintToString(body()) << "\nthe history: " << steps();
    }
    for (const std::string& table : {kFilled, kChanged}) {
        app.keys({GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_z});
        EXPECT_TRUE(bodyIs(table))
            << "after Ctrl+Shift+Z, with the keys at " << focusName(app) << ":\n"
            << body();
    }
    app.keys({GDK_KEY_Control_L, GDK_KEY_q});
    EXPECT_TRUE(app.waitFor([&] { return windowGone(app); }, 20s)) << "the window stayed";
}

TEST(BlocksJourney, ATableFilledWithTabSumsItsColumnWalksItsHistoryAndIsThereAfterARestart) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        firstStartFillsATable(first);
        return;
    }
    const TemporaryProfile temporary;
    const fs::path& profile = temporary.path;
    ASSERT_FALSE(profile.empty());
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
              "Budget\n\n" + kChanged + "\n\n");
    // The link builds a new home, with the note's view anew (the home of the start may show
    // the note already, open at the quit): the click waits for the new one. On a loaded machine
    // it landed on the view the link was replacing, and the keys went nowhere.
    GtkWidget* oldList = app.findNamed("home-note-list");
    GtkWidget* oldView = noteTextView(app);
    for (GtkWidget** held : {&oldList, &oldView}) {
        if (*held != nullptr) {
            g_object_add_weak_pointer(G_OBJECT(*held), reinterpret_cast<gpointer*>(held));
        }
    }
    app.laterStart({"kestrova://thought/" + id});
    ASSERT_TRUE(app.waitFor([&] {
        GtkWidget* list = app.findNamed("home-note-list");
        GtkWidget* shown = noteTextView(app);
        return list != nullptr && list != oldList && shown != nullptr && shown != oldView;
    })) << app.describeShown();
    for (GtkWidget** held : {&oldList, &oldView}) {
        if (*held != nullptr) {
            g_object_remove_weak_pointer(G_OBJECT(*held), reinterpret_cast<gpointer*>(held));
        }
    }
    // The formula is still one: the body's cells keep its source.
    EXPECT_NE(app.queryValue("SELECT body_json FROM thoughts WHERE id = " + id)
                  .value_or("")
                  .find("SUM(B2:B3)"),
              std::string::npos);
    saveScreenshot(app, "blocks-table-after-restart");
    // Words typed on the table's line, before it, go into a line of their own above it.
    GtkWidget* view = noteTextView(app);
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), &start);
    GdkRectangle line;
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), &start, &line);
    int x = 0;
    int y = 0;
    gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_WIDGET, line.x,
                                          line.y + line.height / 2, &x, &y);
    app.clickAt(view, x + 20, y);
    ASSERT_TRUE(app.waitFor([&] { return textHasKeyboard(app); })) << focusName(app);
    app.keys({GDK_KEY_Control_L, GDK_KEY_Home});
    app.keys({GDK_KEY_Down});
    app.type("Spent");
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT body FROM thoughts WHERE id = " + id) ==
               "Budget\n\nSpent\n\n" + kChanged + "\n\n";
    })) << testing::PrintToString(app.queryValue("SELECT body FROM thoughts WHERE id = " + id));
}

// The lines below as the note's Markdown body holds them, and as its text view shows them (a
// line break inside a block is U+2028 there, the check boxes and bullets are drawn).
const std::string kLinesBody =
    "Errands\n\n- [ ] milk\n- [ ] bread\n\nthen a list\n\n  * one\n  * two\n\neggs\n\n"
    "```\nif (x) {\n\tx++;\n} // end\n```\n\nafter code!\n\n12\\*3+4 = 40";
const std::string kLinesShown =
    "Errands\nmilk\nbread\nthen a list\none\ntwo\neggs\nif (x) {\u2028\tx++;\u2028} // end\n"
    "after code!\n12*3+4 = 40";

// The first start: tasks and a list continued with Enter and ended on an empty item, a task
// made plain with Backspace at its start, a code block from the slash menu with a Tab typed in
// it, left with Enter on its empty last line, entered again with Up and left with Down, then the
// calculator's answer taken with Shift+Enter, undone and redone, and Ctrl+Q.
void firstStartTypesLines(const fs::path& profile) {
    JourneyOptions options;
    options.profile = profile;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    const auto body = [&] { return newestBody(app, before); };
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    app.type("Errands\n[ ] milk\nbread\n\nthen a list\n- one\ntwo\n\n[ ] eggs");
    app.keys({GDK_KEY_Home});
    app.keys({GDK_KEY_BackSpace});
    app.keys({GDK_KEY_End});
    app.type("\n/code");
    ASSERT_NE(app.waitForText("Insert a code block"), nullptr) << app.describeShown();
    app.keys({GDK_KEY_Return});
    app.type("if (x) {\n");
    app.keys({GDK_KEY_Tab});
    app.type("x++;\n}\n\nafter code");
    app.keys({GDK_KEY_Up});
    app.keys({GDK_KEY_End});
    app.type(" // end");
    app.keys({GDK_KEY_Down});
    app.keys({GDK_KEY_End});
    app.type("!\n12*3+4");
    const std::string asked = kLinesBody.substr(0, kLinesBody.size() - 5);
    ASSERT_TRUE(app.waitFor([&] { return body() == asked; })) << testing::PrintToString(body());
    ASSERT_TRUE(app.waitFor([&] { return app.showsTextContaining("40"); }))
        << "the calculator's bar never showed: " << app.describeShown();
    app.pump(500ms);
    app.keys({GDK_KEY_Shift_L, GDK_KEY_Return});
    EXPECT_TRUE(app.waitFor([&] { return body() == kLinesBody; }))
        << testing::PrintToString(body());
    EXPECT_EQ(shownText(app), kLinesShown);
    saveScreenshot(app, "blocks-lines");
    app.pump(500ms);
    app.keys({GDK_KEY_Control_L, GDK_KEY_z});
    EXPECT_TRUE(app.waitFor([&] { return body() == asked; }))
        << "after Ctrl+Z: " << testing::PrintToString(body());
    app.keys({GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_z});
    EXPECT_TRUE(app.waitFor([&] { return body() == kLinesBody; }))
        << "after Ctrl+Shift+Z: " << testing::PrintToString(body());
    app.keys({GDK_KEY_Control_L, GDK_KEY_q});
    EXPECT_TRUE(app.waitFor([&] { return windowGone(app); }, 20s)) << "the window stayed";
}

TEST(BlocksJourney, TasksListsCodeAndTheCalculatorTypedWithKeysAreThereAfterARestart) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        firstStartTypesLines(first);
        return;
    }
    const TemporaryProfile temporary;
    ASSERT_FALSE(temporary.path.empty());
    ASSERT_TRUE(runFirstStart(temporary.path)) << "the first start failed (its output is above)";

    JourneyOptions options;
    options.profile = temporary.path;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string id =
        app.queryValue("SELECT id FROM thoughts WHERE body LIKE 'Errands%' AND deleted = 0")
            .value_or("");
    ASSERT_FALSE(id.empty()) << "the note is gone";
    EXPECT_EQ(app.queryValue("SELECT body FROM thoughts WHERE id = " + id), kLinesBody);
    app.laterStart({"kestrova://thought/" + id});
    EXPECT_TRUE(app.waitFor([&] { return shownText(app) == kLinesShown; }))
        << testing::PrintToString(shownText(app));
}

}  // namespace
}  // namespace kestrova::journeys
