// Pasting what another program copied into an open note: HTML whose pictures are written into
// its markup (as browsers and office programs copy pictures) brings its text and its pictures.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

std::string pngBase64(int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(buffer), size);
    std::string out = encoded;
    g_free(encoded);
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

// Offers `html` as the clipboard's only form, or with `text` as its plain text too, as a
// browser's copy of a page part does.
void offerHtml(const std::string& html, const std::string& text = {}) {
    static std::string offeredHtml;
    static std::string offeredText;
    offeredHtml = html;
    offeredText = text;
    static const GtkTargetEntry targets[] = {
        {const_cast<gchar*>("text/html"), 0, 0},
        {const_cast<gchar*>("UTF8_STRING"), 0, 1},
        {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 1},
        {const_cast<gchar*>("text/plain"), 0, 1},
    };
    gtk_clipboard_set_with_data(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), targets, text.empty() ? 1 : 4,
        [](GtkClipboard*, GtkSelectionData* data, guint info, gpointer) {
            if (info == 1) {
                gtk_selection_data_set_text(data, offeredText.data(),
                                            static_cast<gint>(offeredText.size()));
                return;
            }
            gtk_selection_data_set(data, gdk_atom_intern_static_string("text/html"), 8,
                                   reinterpret_cast<const guchar*>(offeredHtml.data()),
                                   static_cast<gint>(offeredHtml.size()));
        },
        [](GtkClipboard*, gpointer) {}, nullptr);
}

// Dark pixels the screen shows (as the X server holds them) over the first `words` in `view`;
// -1 when the view holds no such words.
int inkOnScreenOver(GtkWidget* view, const char* words) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start;
    GtkTextIter from;
    GtkTextIter to;
    gtk_text_buffer_get_start_iter(buffer, &start);
    if (!gtk_text_iter_forward_search(&start, words, GTK_TEXT_SEARCH_TEXT_ONLY, &from, &to,
                                      nullptr)) {
        return -1;
    }
    GdkRectangle first;
    GdkRectangle last;
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), &from, &first);
    gtk_text_iter_backward_char(&to);
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), &to, &last);
    int x = 0;
    int y = 0;
    gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_WIDGET, first.x,
                                          first.y, &x, &y);
    GtkWidget* top = gtk_widget_get_toplevel(view);
    int wx = 0;
    int wy = 0;
    gtk_widget_translate_coordinates(view, top, x, y, &wx, &wy);
    const int width = last.x + last.width - first.x;
    const int height = std::max(first.height, 1);
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(gtk_widget_get_window(top), wx, wy, std::max(width, 1), height);
    if (shot == nullptr) {
        return 0;
    }
    int ink = 0;
    const int channels = gdk_pixbuf_get_n_channels(shot);
    const int stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    for (int row = 0; row < gdk_pixbuf_get_height(shot); ++row) {
        for (int col = 0; col < gdk_pixbuf_get_width(shot); ++col) {
            const guchar* p = pixels + row * stride + col * channels;
            if (p[0] + p[1] + p[2] < 3 * 110) {
                ++ink;
            }
        }
    }
    g_object_unref(shot);
    return ink;
}

TEST(PasteJourney, HtmlWithAPictureInItsMarkupBringsTheTextAndThePicture) {
    JourneyOptions options;
    options.seedSql = {noteSeed(21, "Trip", nowSeconds())};
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Trip"); })) << app.describeShown();
    GtkWidget* view = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (view = noteTextView(app)) != nullptr; }));
    // The paste must reach the note's text, not what had the keyboard before.
    ASSERT_TRUE(app.clickToFocus(view)) << "the note's text never took the keyboard";
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    // A picture the note keeps, and one it cannot (a drawing in SVG): the second is said, and
    // everything else goes in.
    offerHtml("<meta charset=\"utf-8\"><p>Before the map</p><img src=\"data:image/png;base64," +
              pngBase64(24, 16) +
              "\"><p><img src=\"data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=\">After the map</p>");
    app.keys({GDK_KEY_Control_L, GDK_KEY_v});

    ASSERT_TRUE(app.waitFor([&] {
        return app.queryValue(
                   "SELECT count(*) FROM media_assets WHERE thought_id = 21 AND "
                   "mime_type = 'image/png' AND intrinsic_width = 24") == "1";
    })) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining("Couldn't paste a picture"); }))
        << app.describeShown();
    const std::string asset =
        app.queryValue("SELECT asset_id FROM media_assets WHERE thought_id = 21").value_or("");
    ASSERT_FALSE(asset.empty());
    // Saved in the order pasted: the text before, the picture, the text after.
    std::string body;
    ASSERT_TRUE(app.waitFor(
        [&] {
            body = app.queryValue("SELECT body_json FROM thoughts WHERE id = 21").value_or("");
            return body.find("After the map") != std::string::npos;
        },
        std::chrono::seconds(20)))
        << body;
    const auto before = body.find("Before the map");
    const auto picture = body.find(asset);
    const auto after = body.find("After the map");
    ASSERT_NE(before, std::string::npos) << body;
    ASSERT_NE(picture, std::string::npos) << body;
    EXPECT_LT(before, picture) << body;
    EXPECT_LT(picture, after) << body;
    EXPECT_EQ(body.find("data:"), std::string::npos) << "no picture is kept as its address";
    saveScreenshot(app, "paste-html-picture");
}

// A picture the note cannot keep (a drawing in SVG) is said and left out, and the text around it
// stays as it was: the words it stood between make one line, and a paste of nothing else leaves
// the line the caret is in whole. Typed on, the words follow in that one line.
TEST(PasteJourney, ARefusedPictureLeavesTheTextAroundItWhole) {
    JourneyOptions options;
    options.seedSql = {noteSeed(21, "Trip", nowSeconds())};
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Trip"); })) << app.describeShown();
    GtkWidget* view = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (view = noteTextView(app)) != nullptr; }));
    ASSERT_TRUE(app.clickToFocus(view)) << "the note's text never took the keyboard";
    const std::string svg = "data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=";
    struct Case {
        std::string html;
        int left;  // Left presses from the note's end: where the caret is for the paste
        std::string typed;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"<meta charset=\"utf-8\"><p>Look <img src=\"" + svg + "\"> here</p>", 0, " today",
         "Some words.Look here today"},
        // As a browser copies a picture alone.
        {"<html><body>\n<!--StartFragment--><img src=\"" + svg +
             "\"><!--EndFragment-->\n</body></html>",
         6, " fine", "Some words.Look here fine today"},
    };
    const auto body = [&] {
        return app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = 21").value_or("");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        app.keys({GDK_KEY_Control_L, GDK_KEY_End});
        for (int i = 0; i < c.left; ++i) {
            app.keys({GDK_KEY_Left});
        }
        offerHtml(c.html);
        app.keys({GDK_KEY_Control_L, GDK_KEY_v});
        EXPECT_TRUE(app.waitFor([&] {
            return app.showsTextContaining("Couldn't paste a picture");
        })) << app.describeShown();
        app.type(c.typed);
        EXPECT_TRUE(app.waitFor([&] { return body() == c.stored; })) << body();
        std::string shown = textOfView(noteTextView(app));
        while (!shown.empty() && shown.back() == '\n') {
            shown.pop_back();
        }
        EXPECT_EQ(shown, c.stored) << "one line on screen too";
        // The toast goes before the next paste, so that one's is its own.
        app.waitFor([&] { return !app.showsTextContaining("Couldn't paste a picture"); }, 15s);
    }
    EXPECT_EQ(app.queryValue("SELECT count(*) FROM media_assets WHERE thought_id = 21"), "0");
}

// A picture pasted with words after it, in the middle of a line: the words after it, and the
// rest of the line, are drawn where they now stand, at once and after more typing (they once
// showed blank, with a second caret, until the tab was switched).
TEST(PasteJourney, TheWordsAfterAPastedPictureAreDrawnAtOnceAndTypedOn) {
    JourneyOptions options;
    options.seedSql = {noteSeed(21, "Trip", nowSeconds())};
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Trip"); })) << app.describeShown();
    GtkWidget* view = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (view = noteTextView(app)) != nullptr; }));
    ASSERT_TRUE(app.clickToFocus(view)) << "the note's text never took the keyboard";
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    for (int i = 0; i < 6; ++i) {
        app.keys({GDK_KEY_Left});
    }
    offerHtml("<meta charset=\"utf-8\"><p>Look <img src=\"data:image/png;base64," +
                  pngBase64(240, 120) + "\"> here</p><p>Pasted lines</p>",
              "Look here\nPasted lines");
    app.keys({GDK_KEY_Control_L, GDK_KEY_v});
    ASSERT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT count(*) FROM media_assets WHERE thought_id = 21") == "1";
    })) << app.describeShown();
    for (const char* words : {"here", "Pasted lines", "words."}) {
        EXPECT_TRUE(app.waitFor([&] {
            view = noteTextView(app);
            return view != nullptr && inkOnScreenOver(view, words) > 20;
        })) << "\""
            << words << "\" is not drawn: " << inkOnScreenOver(view, words);
    }
    app.type("X");
    const auto body = [&] {
        return app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = 21").value_or("");
    };
    EXPECT_TRUE(app.waitFor([&] { return body() == "Some Look\n\nhere\nPasted linesXwords."; }))
        << body();
    for (const char* words : {"Pasted linesX", "words."}) {
        EXPECT_TRUE(app.waitFor([&] {
            view = noteTextView(app);
            return view != nullptr && inkOnScreenOver(view, words) > 20;
        })) << "\""
            << words << "\" is not drawn after typing";
    }
    saveScreenshot(app, "paste-picture-mid-line");
}

}  // namespace
}  // namespace kestrova::journeys
