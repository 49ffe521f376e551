// Writing in an open note with the keyboard: the caret line keeps its margin above the pane's
// bottom edge while typing at the end and arrowing down, and undo and redo walk every step.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> noteWithLines(const std::string& title, int lines) {
    std::string body = "First line";
    for (int i = 2; i <= lines; ++i) {
        body += "\n\nLine " + std::to_string(i) + " of the plan";
    }
    std::string plain = body;
    const std::string t = nowSeconds();
    return {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
        "created_at, updated_at) VALUES (21, '" +
        title + "', '" + body + "', 'markdown', '" + plain + "', 'First', " + t + ", " + t + ")"};
}

GtkWidget* noteText(const JourneyApp& app) {
    return app.find([](GtkWidget* w) {
        return GTK_IS_TEXT_VIEW(w) &&
               gtk_style_context_has_class(gtk_widget_get_style_context(w), "kv-document-view");
    });
}

// The caret's top and bottom inside the scroller that shows the text (its own coordinates).
std::pair<int, int> caretInScroller(GtkWidget* view) {
    GtkWidget* scroller = gtk_widget_get_ancestor(view, GTK_TYPE_SCROLLED_WINDOW);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter caret;
    gtk_text_buffer_get_iter_at_mark(buffer, &caret, gtk_text_buffer_get_insert(buffer));
    GdkRectangle at;
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), &caret, &at);
    int x = 0;
    int y = 0;
    gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_WIDGET, at.x, at.y,
                                          &x, &y);
    int sx = 0;
    int sy = 0;
    gtk_widget_translate_coordinates(view, scroller, x, y, &sx, &sy);
    return {sy, sy + at.height};
}

int scrollerHeight(GtkWidget* view) {
    return gtk_widget_get_allocated_height(gtk_widget_get_ancestor(view, GTK_TYPE_SCROLLED_WINDOW));
}

JourneyOptions openNote(std::vector<std::string> seed) {
    JourneyOptions options;
    options.seedSql = std::move(seed);
    options.arguments = {"kestrova://thought/21"};
    return options;
}

// Typing at the end and arrowing down stop with the caret line 24 px above the bottom edge
// (a little less where the line's height rounds), never flush on it.
TEST(WritingJourney, TheCaretLineKeepsItsMarginAboveTheBottomEdge) {
    JourneyApp app(openNote(noteWithLines("Plan", 40)));
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Plan"); })) << app.describeShown();
    gtk_window_resize(app.window(), 1000, 640);
    GtkWidget* view = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (view = noteText(app)) != nullptr; }));
    app.pump(300ms);
    ASSERT_TRUE(app.clickToFocus(view)) << "the note's text never took the keyboard";
    app.keys({GDK_KEY_Control_L, GDK_KEY_Home});
    ASSERT_TRUE(app.waitFor([&] { return caretInScroller(view).first < 100; }));
    constexpr int kKept = 20;
    // Arrowing down, line by line, past the first screen.
    for (int i = 0; i < 30; ++i) {
        app.keys({GDK_KEY_Down});
        app.pump(40ms);
        const auto [top, bottom] = caretInScroller(view);
        ASSERT_LE(bottom, scrollerHeight(view) - kKept)
            << "arrow " << i << ": the caret line sits on the bottom edge";
        ASSERT_GE(top, 0);
    }
    // At the end of the note, new lines typed one after another.
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    for (int i = 0; i < 8; ++i) {
        app.keys({GDK_KEY_Return});
        app.type("more");
        EXPECT_TRUE(app.waitFor(
            [&] { return caretInScroller(view).second <= scrollerHeight(view) - kKept; }, 3s))
            << "typed line " << i << " ends at " << caretInScroller(view).second << " of "
            << scrollerHeight(view);
    }
}

// The open note's text as its view shows it (a step of the history swaps the view).
std::string shownText(const JourneyApp& app) {
    return textOfView(noteText(app));
}

// Enter at the end, a pause, a word, then Ctrl+Z to the first step and Ctrl+Shift+Z back: each
// key takes one step, the new line is a step of its own, and nothing is written over the redo.
TEST(WritingJourney, UndoAndRedoWalkEveryStepAndNeverStick) {
    JourneyApp app(openNote(noteWithLines("Steps", 1)));
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Steps"); })) << app.describeShown();
    GtkWidget* view = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (view = noteText(app)) != nullptr; }));
    ASSERT_TRUE(app.clickToFocus(view)) << "the note's text never took the keyboard";
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    app.keys({GDK_KEY_Return});
    // The pause: a checkpoint of the new line (400 ms after the key) lands in the history.
    const auto entries = [&] {
        return std::stoi(app.queryValue("SELECT count(*) FROM thought_editor_history_entries "
                                        "WHERE thought_id = 21")
                             .value_or("0"));
    };
    ASSERT_TRUE(app.waitFor([&] { return entries() == 2; })) << entries();
    app.type("word");
    ASSERT_TRUE(app.waitFor([&] { return shownText(app) == "First line\nword"; }))
        << shownText(app);
    GtkWidget* undo = app.findText("Undo");
    ASSERT_NE(undo, nullptr) << app.describeShown();

    const std::vector<std::string> undone{"First line\n", "First line"};
    for (const std::string& expected : undone) {
        app.keys({GDK_KEY_Control_L, GDK_KEY_z});
        EXPECT_TRUE(app.waitFor([&] { return shownText(app) == expected; }))
            << "after Ctrl+Z: \"" << shownText(app) << "\"";
    }
    EXPECT_TRUE(app.waitFor([&] { return !gtk_widget_is_sensitive(undo); }))
        << "at the first step the undo button stays enabled";
    EXPECT_EQ(entries(), 3) << "the undos wrote the history anew";

    const std::vector<std::string> redone{"First line\n", "First line\nword"};
    for (const std::string& expected : redone) {
        app.keys({GDK_KEY_Control_L, GDK_KEY_Shift_L, GDK_KEY_z});
        EXPECT_TRUE(app.waitFor([&] { return shownText(app) == expected; }))
            << "after Ctrl+Shift+Z: \"" << shownText(app) << "\"";
    }
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = 21")
            ->ends_with("word");
    })) << "the redone text is saved";
}

}  // namespace
}  // namespace kestrova::journeys
