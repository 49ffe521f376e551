// New notes as a user starts and leaves them: an empty one closed again leaves nothing behind,
// in the list or after a restart.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

// Drives the running application with key presses, typing and clicks, then checks the outcome both
// in the widgets on screen and in the `thoughts` table. The small helpers look up widgets or rows
// and return a null pointer or "none" when there is nothing to find, so the tests can poll them
// through `waitFor` until the window catches up. Both tests record the state of the table before
// creating notes and judge the result against that record. Within a round the order matters: the
// interface has to settle before the next input is sent.
GtkWidget* namedInside(GtkWidget* root, const char* name) {
    if (std::string(gtk_widget_get_name(root)) == name) {
        return root;
    }
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(root)) {
        // GTK hands back a newly allocated list, so it is freed here, while the widgets in it stay
        // owned by their container. The loop ends at the first match rather than returning, so the
        // free is still reached.
        GList* children = gtk_container_get_children(GTK_CONTAINER(root));
        for (GList* c = children; c != nullptr && found == nullptr; c = c->next) {
            found = namedInside(GTK_WIDGET(c->data), name);
        }
        g_list_free(children);
    }
    return found;
}

// The close button of the tab titled `title`.
GtkWidget* tabCloseButton(const JourneyApp& app, const std::string& title) {
    GtkWidget* label = app.find([&](GtkWidget* w) {
        return GTK_IS_LABEL(w) && std::string(gtk_widget_get_name(w)) == "editor-tab-title" &&
               title == gtk_label_get_text(GTK_LABEL(w));
    });
    // Climbing from the label finds the closest ancestor that holds a close button, which keeps
    // the search near this title before it widens to other tabs. With no matching label the loop
    // never runs and the result is null.
    for (GtkWidget* up = label; up != nullptr; up = gtk_widget_get_parent(up)) {
        if (GtkWidget* close = namedInside(up, "editor-tab-close")) {
            return close;
        }
    }
    return nullptr;
}

TEST(NewNoteJourney, EmptyNotesFromCtrlNGoWhenTheirTabsAreClosed) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    // Taken once, before the loop, so the second round must also come back to the starting count;
    // an empty note left by either round would show up.
    const auto before = app.queryValue("SELECT count(*) FROM thoughts WHERE deleted = 0");
    for (int i = 0; i < 2; ++i) {
        app.keys({GDK_KEY_Control_L, GDK_KEY_n});
        ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Untitled"); }))
            << app.describeShown();
        GtkWidget* close = nullptr;
        // The lambda assigns `close` on every poll, so the click below uses the widget found by
        // the successful attempt.
        ASSERT_TRUE(app.waitFor([&] { return (close = tabCloseButton(app, "Untitled")); }))
            << app.describeShown();
        app.click(close);
        ASSERT_TRUE(app.waitFor([&] { return !showsOpenNote(app, "Untitled"); }))
            << app.describeShown();
        EXPECT_TRUE(app.waitFor([&] {
            return app.queryValue("SELECT count(*) FROM thoughts WHERE deleted = 0") == before;
        })) << "note "
            << i << " kept: "
            << app.queryValue("SELECT count(*) FROM thoughts WHERE deleted = 0").value_or("?");
    }
}

GtkWidget* titleWithKeyboard(const JourneyApp& app) {
    GtkWidget* title = app.findNamed("thought-editor-title");
    // A missing title and one without focus both give null, so a caller can wait for a single
    // condition.
    return title != nullptr && gtk_widget_has_focus(title) ? title : nullptr;
}

// Supplies text for failure messages. `before` is pasted into the SQL unquoted, so it must be a
// number; NULL columns read as empty strings.
std::string newestNote(const JourneyApp& app, const std::string& before) {
    const auto rows = app.query("SELECT title, body_plaintext FROM thoughts WHERE id > " + before +
                                " AND deleted = 0 ORDER BY id DESC LIMIT 1");
    return rows.empty() ? "none"
                        : rows.front().at(0).value_or("") + " | " + rows.front().at(1).value_or("");
}

// A blank note starts at its title: Ctrl+N and Ctrl+T at a typist's pace, and both with the
// words typed while the window is busy (ahead of the note's page, held for it), go into the
// title, and Enter goes on into the text.
TEST(NewNoteJourney, ABlankNoteFromCtrlNOrCtrlTTakesItsTitleFirst) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    struct Case {
        unsigned key;
        bool busy;
        std::string title;
        std::string text;
    };
    // Pairs both shortcuts with both paces. Titles must stay distinct for the final count of 4,
    // and neither string may hold an apostrophe, since they are placed inside quoted SQL.
    const std::vector<Case> cases = {
        {GDK_KEY_n, false, "Garden plan", "Buy seeds"},
        {GDK_KEY_t, false, "Reading list", "Two novels"},
        {GDK_KEY_n, true, "Trip packing", "Boots and maps"},
        {GDK_KEY_t, true, "Call back", "The plumber at noon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // MAX(id) is NULL on an empty table, hence the fallback to "0". Deleted rows count too, so
        // a higher id marks a row added after this point.
        const std::string before = app.queryValue("SELECT MAX(id) FROM thoughts").value_or("0");
        if (c.busy) {
            // No wait for focus here: the words have to be sent before the title is ready, which
            // is the situation under test.
            app.keysWhileBusy({GDK_KEY_Control_L, c.key});
            app.typeWhileBusy(c.title + "\n" + c.text);
        } else {
            app.keys({GDK_KEY_Control_L, c.key});
            ASSERT_TRUE(app.waitFor([&] { return titleWithKeyboard(app) != nullptr; }))
                << "the new note's title never took the keyboard: " << app.describeShown();
            app.type(c.title + "\n" + c.text);
        }
        // Both columns must match exactly: "Garden plan\nBuy seeds" has to be split at the newline
        // into title "Garden plan" and body "Buy seeds". A lost or misplaced character leaves the
        // count at 0.
        const std::string stored = "SELECT COUNT(*) FROM thoughts WHERE id > " + before +
                                   " AND deleted = 0 AND title = '" + c.title +
                                   "' AND body_plaintext = '" + c.text + "'";
        EXPECT_TRUE(app.waitFor([&] { return app.queryValue(stored) == "1"; }, 20s))
            << "stored: " << newestNote(app, before);
        EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, c.title); }))
            << app.describeShown();
        // Typed on, the words follow in the text.
        app.type(" today");
        EXPECT_TRUE(app.waitFor([&] {
            return app.queryValue("SELECT body_plaintext FROM thoughts WHERE id > " + before +
                                  " AND deleted = 0") == c.text + " today";
        })) << "stored: "
            << newestNote(app, before);
    }
    // None of them took the words of another.
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts WHERE deleted = 0 AND title IN "
                             "('Garden plan', 'Reading list', 'Trip packing', 'Call back')"),
              "4");
}

}  // namespace
}  // namespace kestrova::journeys
