// The note's title as the first thing of its text: large and bold, on as many lines as it needs
// at every window width, in the light and the dark theme; typing there retitles the note and
// Enter goes on into the text.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLongTitle =
    "Budget trip meeting with the harbour office about the summer sailing week";

JourneyOptions longTitleNote() {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {
        std::string("INSERT INTO thoughts (id, title, body, body_format, "
                    "body_plaintext, preview, created_at, updated_at) VALUES (21, '") +
        kLongTitle +
        "', 'Call Mario on 555-0100.', 'markdown', 'Call Mario on 555-0100.', "
        "'Call', " +
        t + ", " + t + ")"};
    options.arguments = {"kestrova://thought/21"};
    return options;
}

GtkWidget* titleBlock(const JourneyApp& app) {
    return app.findNamed("thought-editor-title");
}

std::string titleText(GtkWidget* title) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(title));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    g_autofree char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    return text;
}

// Lines the title's text takes on screen, and the height of its first.
std::pair<int, int> titleLines(GtkWidget* title) {
    GtkTextView* view = GTK_TEXT_VIEW(title);
    GtkTextIter iter;
    gtk_text_buffer_get_start_iter(gtk_text_view_get_buffer(view), &iter);
    int lines = 1;
    GdkRectangle first;
    gtk_text_view_get_iter_location(view, &iter, &first);
    while (gtk_text_view_forward_display_line(view, &iter)) {
        ++lines;
    }
    return {lines, first.height};
}

void walkTheWidths(const std::string& theme) {
    JourneyApp app(longTitleNote());
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, kLongTitle); })) << app.describeShown();
    GtkWidget* window = GTK_WIDGET(app.window());
    for (int width : {1600, 1400, 1000, 760}) {
        SCOPED_TRACE(width);
        gtk_window_resize(app.window(), width, 800);
        GtkWidget* title = nullptr;
        ASSERT_TRUE(app.waitFor([&] {
            title = titleBlock(app);
            return title != nullptr && gtk_widget_get_allocated_width(window) == width;
        })) << app.describeShown();
        app.pump(300ms);
        EXPECT_EQ(titleText(title), kLongTitle);
        const auto [lines, lineHeight] = titleLines(title);
        EXPECT_GE(lineHeight, 30) << "the title is not set large";
        // The whole title shows, on the lines it needs, inside the pane.
        GtkWidget* scroller = gtk_widget_get_ancestor(title, GTK_TYPE_SCROLLED_WINDOW);
        int x = 0;
        int y = 0;
        gtk_widget_translate_coordinates(title, scroller, 0, 0, &x, &y);
        EXPECT_GE(x, 0);
        EXPECT_LE(x + gtk_widget_get_allocated_width(title),
                  gtk_widget_get_allocated_width(scroller));
        EXPECT_GE(gtk_widget_get_allocated_height(title), lines * lineHeight);
        if (width <= 1000) {
            EXPECT_GE(lines, 2) << "a long title grows onto more lines";
        }
        saveScreenshot(app, "title-block-" + theme + "-" + std::to_string(width));
    }
    // A phone-sized window shows the list; the note opened from it shows its title whole.
    gtk_window_resize(app.window(), 500, 800);
    ASSERT_TRUE(app.waitFor([&] { return gtk_widget_get_allocated_width(window) == 500; }));
    app.pump(300ms);
    saveScreenshot(app, "title-block-" + theme + "-500-list");
    if (GtkWidget* row = app.findText("Call")) {
        app.click(row);
    }
    GtkWidget* title = nullptr;
    if (app.waitFor([&] { return (title = titleBlock(app)) != nullptr; }, 5s)) {
        app.pump(300ms);
        EXPECT_GE(titleLines(title).first, 2);
        saveScreenshot(app, "title-block-" + theme + "-500");
    }
}

TEST(TitleBlockJourney, ALongTitleShowsWholeAtEveryWidthInTheLightTheme) {
    walkTheWidths("light");
}

TEST(TitleBlockJourney, ALongTitleShowsWholeAtEveryWidthInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkTheWidths("dark");
}

TEST(TitleBlockJourney, TypingInTheTitleRetitlesTheNoteAndEnterGoesOnIntoTheText) {
    JourneyApp app(longTitleNote());
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, kLongTitle); })) << app.describeShown();
    GtkWidget* title = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (title = titleBlock(app)) != nullptr; }));
    // Once the note's text shows: the view it stands in is made again as the note loads.
    ASSERT_TRUE(app.waitFor([&] {
        GtkWidget* text = app.find([](GtkWidget* w) {
            return GTK_IS_TEXT_VIEW(w) &&
                   gtk_style_context_has_class(gtk_widget_get_style_context(w), "kv-document-view");
        });
        if (text == nullptr) {
            return false;
        }
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text));
        return gtk_text_buffer_get_char_count(buffer) > 0 && gtk_widget_get_mapped(title);
    })) << app.describeShown();
    ASSERT_TRUE(app.clickToFocus(title)) << "a click in the title does not put the caret there";
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    app.type(" 2026");
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT title FROM thoughts WHERE id = 21") ==
               std::string(kLongTitle) + " 2026";
    })) << app.queryValue("SELECT title FROM thoughts WHERE id = 21").value_or("");
    app.keys({GDK_KEY_Return});
    app.type("Then ");
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = 21")->find("Then") !=
               std::string::npos;
    })) << "Enter in the title goes on into the text";
    EXPECT_EQ(titleText(title), std::string(kLongTitle) + " 2026") << "one line of text";
}

// A one-line note opened from the home list: the screen's pixels in the note's pane from just below
// its text down to the pane's end show nothing but the pane's background (the text's first line
// was once shown a second time there, left over from a frame that laid the title out a pixel wide).
TEST(TitleBlockJourney, ANoteOpenedFromTheListShowsItsTextOnceBelowTheTitle) {
    JourneyOptions options;
    options.seedSql = {noteSeed(32, "Compost plan", nowSeconds(-std::chrono::seconds(30)))};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* list = app.findNamed("home-note-list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(rowsOfNotes(app, list, {"Compost plan"}).size(), 1u) << app.describeShown();
    GtkWidget* view = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        view = noteTextView(app);
        return view != nullptr && gtk_widget_get_mapped(view) &&
               gtk_text_buffer_get_char_count(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view))) > 0;
    })) << app.describeShown();
    app.pump(1s);  // the title block above the text settles
    saveScreenshot(app, "title-block-opened-from-list");

    GtkTextView* text = GTK_TEXT_VIEW(view);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(gtk_text_view_get_buffer(text), &end);
    int lineY = 0;
    int lineHeight = 0;
    gtk_text_view_get_line_yrange(text, &end, &lineY, &lineHeight);
    int textX = 0;
    int textBottom = 0;
    gtk_text_view_buffer_to_window_coords(text, GTK_TEXT_WINDOW_WIDGET, 0, lineY + lineHeight,
                                          &textX, &textBottom);
    // Clear of the text's last line and of the layers at the pane's right edge.
    const int left = gtk_text_view_get_left_margin(text);
    const int right =
        gtk_widget_get_allocated_width(view) - gtk_text_view_get_right_margin(text) - 40;
    const int top = textBottom + 8;
    const int bottom = gtk_widget_get_allocated_height(view) - 8;
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom) << "the pane has no room below the text";
    int x0 = 0;
    int y0 = 0;
    GtkWidget* window = GTK_WIDGET(app.window());
    ASSERT_TRUE(gtk_widget_translate_coordinates(view, window, left, top, &x0, &y0));
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gtk_widget_get_window(window), x0, y0,
                                                   right - left, bottom - top);
    ASSERT_NE(pixels, nullptr);
    const guchar* data = gdk_pixbuf_get_pixels(pixels);
    const int stride = gdk_pixbuf_get_rowstride(pixels);
    const int channels = gdk_pixbuf_get_n_channels(pixels);
    int marked = 0;
    int firstRow = -1;
    for (int y = 0; y < bottom - top; ++y) {
        for (int x = 0; x < right - left; ++x) {
            const guchar* p = data + y * stride + x * channels;
            for (int c = 0; c < 3; ++c) {
                if (std::abs(p[c] - data[c]) > 48) {
                    ++marked;
                    firstRow = firstRow < 0 ? y : firstRow;
                    break;
                }
            }
        }
    }
    g_object_unref(pixels);
    EXPECT_EQ(marked, 0) << "something is drawn below the text, from " << firstRow + top
                         << " px down the view (the text ends at " << textBottom << ")";
}

}  // namespace
}  // namespace kestrova::journeys
