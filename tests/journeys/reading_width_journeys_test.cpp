// The note's lines end at the edge of what its pane shows: with the context card beside it at
// the usual width, and in windows that leave the editor little room, where the note list gives
// way before the editor does.
#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTripTitle = "Budget trip meeting with the harbour office";
constexpr const char* kTripBody =
    "Call Mario on 555-0100 about the boat trip on Saturday and ask whether the harbour opens at "
    "nine or at ten this week, and whether we should bring the blue tent.";

std::vector<std::string> tripNote() {
    const std::string t = nowSeconds();
    return {std::string("INSERT INTO thoughts (id, title, body, body_format, body_plaintext, "
                        "preview, created_at, updated_at) VALUES (21, '") +
            kTripTitle + "', '" + kTripBody + "', 'markdown', '" + kTripBody + "', 'Call', " + t +
            ", " + t + ")"};
}

GtkWidget* documentView(const JourneyApp& app) {
    return app.find([](GtkWidget* w) {
        return GTK_IS_TEXT_VIEW(w) &&
               gtk_style_context_has_class(gtk_widget_get_style_context(w), "kv-document-view");
    });
}

// A widget's left and right edges in the window.
std::pair<int, int> edges(GtkWidget* widget, GtkWidget* window) {
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(widget, window, 0, 0, &x, &y);
    return {x, x + gtk_widget_get_allocated_width(widget)};
}

// The note's text view and the pane that shows it, once they are laid out at `width`.
struct Shown {
    GtkWidget* view = nullptr;
    GtkWidget* pane = nullptr;
};
Shown resizeAndWait(JourneyApp& app, int width) {
    gtk_window_resize(app.window(), width, 800);
    Shown shown;
    app.waitFor([&] {
        int w = 0;
        int h = 0;
        gtk_window_get_size(app.window(), &w, &h);
        shown.view = documentView(app);
        shown.pane = shown.view != nullptr
                         ? gtk_widget_get_ancestor(shown.view, GTK_TYPE_SCROLLED_WINDOW)
                         : nullptr;
        // The pane's own scroller: the one around the page, not the page's text scroller.
        while (shown.pane != nullptr && gtk_widget_get_parent(shown.pane) != nullptr &&
               gtk_widget_get_ancestor(gtk_widget_get_parent(shown.pane),
                                       GTK_TYPE_SCROLLED_WINDOW) != nullptr) {
            shown.pane = gtk_widget_get_ancestor(gtk_widget_get_parent(shown.pane),
                                                 GTK_TYPE_SCROLLED_WINDOW);
        }
        return w == width && shown.pane != nullptr &&
               gtk_widget_get_allocated_width(GTK_WIDGET(app.window())) == width;
    });
    app.pump(300ms);  // the list's width follows the new middle after a layout pass
    return shown;
}

TEST(ReadingWidthJourney, BesideTheContextCardTheLinesEndWhereThePaneEnds) {
    JourneyOptions options;
    options.seedSql = tripNote();
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, kTripTitle); })) << app.describeShown();
    const Shown shown = resizeAndWait(app, 1400);
    ASSERT_NE(shown.view, nullptr) << app.describeShown();
    GtkWidget* card = app.waitForNamed("desktop-context-card-frame");
    ASSERT_NE(card, nullptr) << "the card shows by itself at 1400: " << app.describeShown();
    GtkWidget* window = GTK_WIDGET(app.window());
    const auto pane = edges(shown.pane, window);
    EXPECT_LE(edges(shown.view, window).second, pane.second)
        << "the lines are laid out past the pane's edge";
    EXPECT_LE(pane.second, edges(card, window).first);

    // Typed at the end of the first line, the words show where they land.
    ASSERT_TRUE(app.clickToFocus(shown.view)) << "the note's text never took the keyboard";
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    app.type(" See you");
    ASSERT_TRUE(app.waitFor([&] {
        return app
            .queryValue(
                "SELECT body_plaintext FROM thoughts "
                "WHERE id = 21")
            ->ends_with("See you");
    }));
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(shown.view));
    GtkTextIter caret;
    gtk_text_buffer_get_iter_at_mark(buffer, &caret, gtk_text_buffer_get_insert(buffer));
    GdkRectangle at;
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(shown.view), &caret, &at);
    int x = 0;
    int y = 0;
    gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(shown.view), GTK_TEXT_WINDOW_WIDGET, at.x,
                                          at.y, &x, &y);
    int wx = 0;
    int wy = 0;
    gtk_widget_translate_coordinates(shown.view, window, x, y, &wx, &wy);
    EXPECT_LT(wx, pane.second) << "the caret is out of sight";
    saveScreenshot(app, "reading-width-1400-card");
}

// 760 and 1000 wide, the list kept its width and the editor got what was left: the text was
// cut mid-word and the header lost the note's menu.
TEST(ReadingWidthJourney, InANarrowWindowTheListGivesWayAndComesBackWhenItWidens) {
    JourneyOptions options;
    options.seedSql = tripNote();
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, kTripTitle); })) << app.describeShown();
    GtkWidget* window = GTK_WIDGET(app.window());
    for (int width : {760, 1000}) {
        SCOPED_TRACE(width);
        const Shown shown = resizeAndWait(app, width);
        ASSERT_NE(shown.view, nullptr) << app.describeShown();
        // The list at most the middle less the editor's 420 and the gap, or at its 280 floor.
        GtkWidget* list = app.findNamed("home-list-column");
        ASSERT_NE(list, nullptr);
        // The list's width, and so the pane's, follow the new middle a layout pass after the
        // window's own.
        const auto listBound = [&] {
            const int middle =
                gtk_widget_get_allocated_width(app.findNamed("desktop-split-handle"));
            return std::max(middle - 436, 280) + 1;
        };
        app.waitFor([&] {
            const auto pane = edges(shown.pane, window);
            return gtk_widget_get_allocated_width(list) <= listBound() &&
                   pane.second - pane.first >= 380;
        });
        EXPECT_LE(gtk_widget_get_allocated_width(list), listBound())
            << "the list kept its width and the editor went below its minimum";
        const auto pane = edges(shown.pane, window);
        EXPECT_GE(pane.second - pane.first, 380);
        EXPECT_LE(edges(shown.view, window).second, pane.second);
        GtkWidget* actions = app.findText("Note actions");
        ASSERT_NE(actions, nullptr) << "the header lost the note's menu: " << app.describeShown();
        const auto menu = edges(actions, window);
        EXPECT_GE(menu.first, pane.first);
        EXPECT_LE(menu.second, pane.second) << "the note's menu is cut off";
        saveScreenshot(app, "reading-width-" + std::to_string(width));
    }
    resizeAndWait(app, 1600);
    GtkWidget* list = app.findNamed("home-list-column");
    ASSERT_NE(list, nullptr);
    // Back to its share of the middle: a quarter, never under 280 (no width was dragged).
    const auto share = [&] {
        const int middle = gtk_widget_get_allocated_width(app.findNamed("desktop-split-handle"));
        return std::max(280, static_cast<int>((middle - 16) * 0.25)) - 1;
    };
    EXPECT_TRUE(app.waitFor([&] { return gtk_widget_get_allocated_width(list) >= share(); }))
        << "the list stayed narrow: " << gtk_widget_get_allocated_width(list) << " of " << share();
    saveScreenshot(app, "reading-width-1600");
}

}  // namespace
}  // namespace kestrova::journeys
