// The keys around a table made from the slash menu: Escape out of a cell and out of the table
// hands the keys back to the note's text after it (the slash menu and the "[[" card answer
// there), Ctrl+Z in a cell keeps the keys in that cell, Ctrl+F finds words in cells, and the
// cell toolbar fits a narrow pane. What is typed next must be stored where it was typed.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

std::string tableNoteBody(const JourneyApp& app, const std::string& before) {
    return app.queryValue("SELECT body FROM thoughts WHERE id > " + before + " AND deleted = 0")
        .value_or("");
}

// The bodies of the newest note's history steps, oldest first.
std::vector<std::string> tableNoteSteps(const JourneyApp& app, const std::string& before) {
    std::vector<std::string> steps;
    for (const Row& row : app.query("SELECT body FROM thought_editor_history_entries WHERE "
                                    "thought_id = (SELECT MAX(id) FROM thoughts WHERE id > " +
                                    before + ") ORDER BY sequence")) {
        steps.push_back(row.empty() ? "" : row.front().value_or(""));
    }
    return steps;
}

std::string keysAt(const JourneyApp& app) {
    GtkWidget* focus = gtk_window_get_focus(app.window());
    return focus != nullptr ? G_OBJECT_TYPE_NAME(focus) : "nothing";
}

GtkWidget* linkCard(const JourneyApp& app) {
    return app.find([](GtkWidget* w) {
        return gtk_style_context_has_class(gtk_widget_get_style_context(w), "kv-wiki-link-panel");
    });
}

// The table as the body holds it, its header row given; an empty line follows it.
std::string tableWithHeader(const std::string& header) {
    return "| " + header + " |\n| --- | --- | --- |\n|  |  |  |\n|  |  |  |\n\n";
}

// A new note "Plan" with a table from the slash menu, its first cell edited.
void newNoteWithTable(JourneyApp& app) {
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    app.type("Plan\n/table");
    ASSERT_NE(app.waitForText("Insert an editable table"), nullptr) << app.describeShown();
    app.keys({GDK_KEY_Return});
    ASSERT_TRUE(app.waitFor([&] { return keysAt(app) == "gtkmm__GtkEntry"; }))
        << "the first cell never took the keys: " << keysAt(app);
}

TEST(TableKeysJourney, EscapeOutOfTheTableGivesTheSlashMenuAndLinkCardBackAfterIt) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    const auto body = [&] { return tableNoteBody(app, before); };
    newNoteWithTable(app);
    if (testing::Test::HasFatalFailure()) {
        return;
    }
    app.type("Rows");
    ASSERT_TRUE(app.waitFor([&] {
        return body() == "Plan\n\n" + tableWithHeader("Rows | Column 2 | Column 3");
    })) << testing::PrintToString(body());
    // The first Escape ends editing and keeps the cell selected, the second leaves the table.
    app.keys({GDK_KEY_Escape});
    ASSERT_TRUE(app.waitFor([&] { return keysAt(app) == "gtkmm__GtkDrawingArea"; })) << keysAt(app);
    app.keys({GDK_KEY_Escape});
    ASSERT_TRUE(app.waitFor([&] { return textHasKeyboard(app); })) << keysAt(app);
    app.type("/");
    EXPECT_NE(app.waitForText("Insert an editable table"), nullptr)
        << "no slash menu after the table: " << app.describeShown();
    app.keys({GDK_KEY_BackSpace});
    app.type("[[");
    EXPECT_TRUE(app.waitFor([&] { return linkCard(app) != nullptr; }))
        << "no link card after the table: " << app.describeShown();
    app.keys({GDK_KEY_Escape});
    ASSERT_TRUE(app.waitFor([&] { return linkCard(app) == nullptr; })) << app.describeShown();
    app.type(" after");
    EXPECT_TRUE(app.waitFor([&] {
        return body() ==
               "Plan\n\n" + tableWithHeader("Rows | Column 2 | Column 3") + "&#91;&#91; after";
    })) << testing::PrintToString(body());
    EXPECT_NE(textOfView(noteTextView(app)).find("[[ after"), std::string::npos)
        << textOfView(noteTextView(app));
}

TEST(TableKeysJourney, UndoInACellKeepsTheKeysInThatCell) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    const auto body = [&] { return tableNoteBody(app, before); };
    newNoteWithTable(app);
    if (testing::Test::HasFatalFailure()) {
        return;
    }
    app.type("abc");
    const std::string withAbc = "Plan\n\n" + tableWithHeader("abc | Column 2 | Column 3");
    // The pause after the last key makes the history's step of "abc".
    ASSERT_TRUE(app.waitFor([&] {
        const auto steps = tableNoteSteps(app, before);
        return !steps.empty() && steps.back() == withAbc;
    })) << testing::PrintToString(tableNoteSteps(app, before));
    app.type("def");
    ASSERT_TRUE(app.waitFor([&] {
        return body() == "Plan\n\n" + tableWithHeader("abcdef | Column 2 | Column 3");
    })) << testing::PrintToString(body());
    app.keys({GDK_KEY_Control_L, GDK_KEY_z});
    ASSERT_TRUE(app.waitFor([&] { return body() == withAbc; })) << testing::PrintToString(body());
    EXPECT_TRUE(app.waitFor([&] { return keysAt(app) == "gtkmm__GtkEntry"; }))
        << "after Ctrl+Z the keys are at " << keysAt(app);
    // The next keys go on in the cell, after its text.
    app.type("X");
    EXPECT_TRUE(app.waitFor([&] {
        return body() == "Plan\n\n" + tableWithHeader("abcX | Column 2 | Column 3");
    })) << testing::PrintToString(body());
}

// Ctrl+F finds the word in a cell as in the text: Enter steps onto it (the cell is selected),
// Next match hands the keys to the cell with the word selected, and typing replaces it there.
TEST(TableKeysJourney, FindInNoteFindsAndShowsWordsInTableCells) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    const auto body = [&] { return tableNoteBody(app, before); };
    ASSERT_TRUE(newNoteAtItsText(app)) << app.describeShown();
    app.type("Plan pears\n/table");
    ASSERT_NE(app.waitForText("Insert an editable table"), nullptr) << app.describeShown();
    app.keys({GDK_KEY_Return});
    ASSERT_TRUE(app.waitFor([&] { return keysAt(app) == "gtkmm__GtkEntry"; })) << keysAt(app);
    app.type("Fruit");
    for (int i = 0; i < 3; ++i) {
        app.keys({GDK_KEY_Tab});
    }
    app.type("pears");
    const auto tableHolding = [](const std::string& cell) {
        return "Plan pears\n\n| Fruit | Column 2 | Column 3 |\n| --- | --- | --- |\n| " + cell +
               " |  |  |\n|  |  |  |\n\n";
    };
    ASSERT_TRUE(app.waitFor([&] { return body() == tableHolding("pears"); }))
        << testing::PrintToString(body());
    app.keys({GDK_KEY_Escape});
    app.keys({GDK_KEY_Escape});
    app.keys({GDK_KEY_Control_L, GDK_KEY_f});
    ASSERT_NE(app.waitForText("0/0"), nullptr) << app.describeShown();
    app.type("pears");
    EXPECT_NE(app.waitForText("1/2"), nullptr)
        << "the cell's word is not counted: " << app.describeShown();
    // Enter steps onto the cell's word and keeps the keys in the field.
    app.keys({GDK_KEY_Return});
    EXPECT_NE(app.waitForText("2/2"), nullptr) << app.describeShown();
    app.keys({GDK_KEY_Return});
    ASSERT_NE(app.waitForText("1/2"), nullptr) << app.describeShown();
    GtkWidget* next = app.waitForText("Next match");
    ASSERT_NE(next, nullptr) << app.describeShown();
    app.click(next);
    ASSERT_NE(app.waitForText("2/2"), nullptr) << app.describeShown();
    ASSERT_TRUE(app.waitFor([&] { return keysAt(app) == "gtkmm__GtkEntry"; }))
        << "the cell never took the keys: " << keysAt(app);
    GtkWidget* field = gtk_window_get_focus(app.window());
    int start = 0;
    int end = 0;
    EXPECT_TRUE(gtk_editable_get_selection_bounds(GTK_EDITABLE(field), &start, &end));
    EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(field))), "pears");
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    app.type("plums");
    EXPECT_TRUE(app.waitFor([&] { return body() == tableHolding("plums"); }))
        << testing::PrintToString(body());
    EXPECT_NE(app.waitForText("1/1"), nullptr)
        << "the counter did not follow the edit: " << app.describeShown();
}

GtkWidget* cellToolbar(const JourneyApp& app) {
    return app.find([](GtkWidget* w) {
        return gtk_style_context_has_class(gtk_widget_get_style_context(w), "kv-table-toolbar");
    });
}

// A widget's left and right horizontalSpan in the window.
std::pair<int, int> horizontalSpan(GtkWidget* widget, GtkWidget* window) {
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(widget, window, 0, 0, &x, &y);
    return {x, x + gtk_widget_get_allocated_width(widget)};
}

// The pane that shows the note: the outermost scroller around its text view.
GtkWidget* paneOfNote(const JourneyApp& app) {
    GtkWidget* view = noteTextView(app);
    GtkWidget* pane =
        view != nullptr ? gtk_widget_get_ancestor(view, GTK_TYPE_SCROLLED_WINDOW) : nullptr;
    while (pane != nullptr && gtk_widget_get_parent(pane) != nullptr &&
           gtk_widget_get_ancestor(gtk_widget_get_parent(pane), GTK_TYPE_SCROLLED_WINDOW) !=
               nullptr) {
        pane = gtk_widget_get_ancestor(gtk_widget_get_parent(pane), GTK_TYPE_SCROLLED_WINDOW);
    }
    return pane;
}

// The cell toolbar inside the note's pane and inside the table, once laid out at `width`.
void expectToolbarInsideThePane(JourneyApp& app, int width, const std::string& picture) {
    SCOPED_TRACE(width);
    GtkWidget* window = GTK_WIDGET(app.window());
    gtk_window_resize(app.window(), width, 800);
    ASSERT_TRUE(app.waitFor([&] {
        GtkWidget* toolbar = cellToolbar(app);
        return gtk_widget_get_allocated_width(window) == width && toolbar != nullptr &&
               paneOfNote(app) != nullptr && gtk_widget_get_allocated_width(toolbar) > 1;
    })) << app.describeShown();
    // The table and its toolbar follow the new width over a layout pass or two: wait until the
    // toolbar holds still.
    std::pair<int, int> was{-1, -1};
    ASSERT_TRUE(app.waitFor([&] {
        const auto now = horizontalSpan(cellToolbar(app), window);
        const bool still = now == was;
        was = now;
        app.pump(std::chrono::milliseconds(100));
        return still;
    }));
    GtkWidget* toolbar = cellToolbar(app);
    const auto pane = horizontalSpan(paneOfNote(app), window);
    const auto bar = horizontalSpan(toolbar, window);
    const auto table = horizontalSpan(gtk_widget_get_parent(toolbar), window);
    EXPECT_GE(bar.first, pane.first);
    EXPECT_LE(bar.second, pane.second) << "the toolbar is cut at the pane's right edge";
    EXPECT_GE(bar.first, table.first);
    EXPECT_LE(bar.second, table.second) << "the toolbar reaches past the table";
    saveScreenshot(app, picture);
}

// The cell toolbar fits the pane at 1400 px beside the context card and at 700 px, in each
// theme; what does not fit is in its "More" menu, and the cell takes the keys after a tool.
void toolbarFitsTheNarrowPanes(const std::string& theme) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
    gtk_window_resize(app.window(), 1400, 800);
    newNoteWithTable(app);
    if (testing::Test::HasFatalFailure()) {
        return;
    }
    ASSERT_NE(app.waitForNamed("desktop-context-card-frame"), nullptr)
        << "no context card at 1400: " << app.describeShown();
    expectToolbarInsideThePane(app, 1400, "table-toolbar-" + theme + "-1400-card");
    expectToolbarInsideThePane(app, 700, "table-toolbar-" + theme + "-700");
    // The tool folded last is in "More": it still works on the cell.
    GtkWidget* more = app.waitForText("More cell tools");
    ASSERT_NE(more, nullptr) << "at 700 px every tool fits: " << app.describeShown();
    app.click(more);
    GtkWidget* right = app.waitForText("Align right");
    ASSERT_NE(right, nullptr) << app.describeShown();
    app.click(right);
    ASSERT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT body_json FROM thoughts WHERE id > " + before +
                              " AND deleted = 0")
                   .value_or("")
                   .find("\"align\":\"right\"") != std::string::npos;
    })) << app.queryValue("SELECT body_json FROM thoughts WHERE id > " + before).value_or("");
    ASSERT_TRUE(app.waitFor([&] { return keysAt(app) == "gtkmm__GtkEntry"; })) << keysAt(app);
    app.type("Name");
    EXPECT_TRUE(app.waitFor([&] {
        return tableNoteBody(app, before) ==
               "Plan\n\n" + tableWithHeader("Name | Column 2 | Column 3");
    })) << testing::PrintToString(tableNoteBody(app, before));
}

TEST(TableKeysJourney, TheCellToolbarFitsNarrowPanesInTheLightTheme) {
    toolbarFitsTheNarrowPanes("light");
}

TEST(TableKeysJourney, TheCellToolbarFitsNarrowPanesInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    toolbarFitsTheNarrowPanes("dark");
}

}  // namespace
}  // namespace kestrova::journeys
