// Coming back to a long note: left at its end, another note opened in its tab and the long one
// opened again (and the app started again with its tab), the note shows the lines it showed and
// the caret is where it was, so the next key lands there and is stored.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "journeys/temporary_profile.h"

namespace kestrova::journeys {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kParagraphs = 11000;

std::string paragraph(int i) {
    std::string n = std::to_string(i);
    n.insert(0, 5 - n.size(), '0');
    return "Paragraph " + n +
           " of the long plan, with enough ordinary words to fill most of one line.";
}

// About 1 MB of paragraphs in the block form an edited note keeps, with its Markdown and plain
// text beside it.
std::vector<std::string> seeds() {
    std::string json = R"({"ops":[)";
    std::string body;
    std::string plain;
    for (int i = 1; i <= kParagraphs; ++i) {
        const std::string p = paragraph(i);
        json += (i > 1 ? "," : "") + std::string(R"({"insert":")") + p + R"(\n"})";
        body += (i > 1 ? "\n\n" : "") + p;
        plain += (i > 1 ? "\n" : "") + p;
    }
    json += "]}";
    const std::string t = nowSeconds();
    const std::string earlier = nowSeconds(-std::chrono::hours(1));
    return {
        "INSERT INTO thoughts (id, title, body, body_json, body_format, body_plaintext, "
        "preview, created_at, updated_at, sync_id) VALUES (21, 'Long plan', '" +
            body + "', '" + json + "', 'superdoc', '" + plain + "', 'Paragraph', " + t + ", " + t +
            ", 'b7a1c0de-0000-4000-8000-000000000021')",
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
        "created_at, updated_at, sync_id) VALUES (22, 'Errands', 'Buy bread.', 'markdown', "
        "'Buy bread.', 'Buy', " +
            earlier + ", " + earlier + ", 'b7a1c0de-0000-4000-8000-000000000022')"};
}

struct Place {
    int topLine = -1;  // the buffer line at the top of the shown text
    int caret = -1;    // the caret's character offset in the buffer
};

Place placeOf(GtkWidget* view) {
    if (view == nullptr) {
        return {};
    }
    GdkRectangle shown;
    gtk_text_view_get_visible_rect(GTK_TEXT_VIEW(view), &shown);
    GtkTextIter top;
    gtk_text_view_get_iter_at_location(GTK_TEXT_VIEW(view), &top, shown.x, shown.y);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter caret;
    gtk_text_buffer_get_iter_at_mark(buffer, &caret, gtk_text_buffer_get_insert(buffer));
    return {gtk_text_iter_get_line(&top), gtk_text_iter_get_offset(&caret)};
}

std::string describe(const Place& p) {
    return "top line " + std::to_string(p.topLine) + ", caret at " + std::to_string(p.caret);
}

bool nearlyAt(const Place& shown, const Place& left) {
    return std::abs(shown.topLine - left.topLine) <= 1 && shown.caret == left.caret;
}

// The place as each of the next `frames` frames draws it: GTK lays out a long note's lines
// between frames, and only what a frame draws is what the user sees.
std::vector<Place> placesAsDrawn(JourneyApp& app, GtkWidget* view, int frames) {
    std::vector<Place> places;
    const gulong handler = g_signal_connect(
        view, "draw", G_CALLBACK(+[](GtkWidget* w, cairo_t*, gpointer out) -> gboolean {
            static_cast<std::vector<Place>*>(out)->push_back(placeOf(w));
            return FALSE;
        }),
        &places);
    app.waitFor([&] {
        gtk_widget_queue_draw(view);
        return static_cast<int>(places.size()) >= frames;
    });
    g_signal_handler_disconnect(view, handler);
    return places;
}

Place drawnPlace(JourneyApp& app, GtkWidget* view) {
    const auto places = placesAsDrawn(app, view, 1);
    return places.empty() ? Place{} : places.back();
}

// Waits until a drawn frame shows `left`, then for 30 frames more that all show it.
std::string shownWhereLeft(JourneyApp& app, GtkWidget* view, const Place& left) {
    Place drawn;
    if (!app.waitFor(
            [&] {
                drawn = drawnPlace(app, view);
                return nearlyAt(drawn, left);
            },
            60s)) {
        return "left at " + describe(left) + ", shown at " + describe(drawn);
    }
    for (const Place& p : placesAsDrawn(app, view, 30)) {
        if (!nearlyAt(p, left)) {
            return "left at " + describe(left) + ", a later frame shows " + describe(p);
        }
    }
    return "";
}

// The long note's view with every paragraph in.
GtkWidget* loadedLongNote(JourneyApp& app) {
    GtkWidget* view = nullptr;
    app.waitFor(
        [&] {
            view = showsOpenNote(app, "Long plan") ? noteTextView(app) : nullptr;
            return view != nullptr &&
                   gtk_text_buffer_get_line_count(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view))) >=
                       kParagraphs;
        },
        60s);
    return view;
}

// The text around the caret: `chars` before it, a "|" for the caret, `chars` after it.
std::string aroundCaret(GtkWidget* view, int chars) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter caret;
    gtk_text_buffer_get_iter_at_mark(buffer, &caret, gtk_text_buffer_get_insert(buffer));
    GtkTextIter from = caret;
    GtkTextIter to = caret;
    gtk_text_iter_backward_chars(&from, chars);
    gtk_text_iter_forward_chars(&to, chars);
    g_autofree char* before = gtk_text_buffer_get_text(buffer, &from, &caret, FALSE);
    g_autofree char* after = gtk_text_buffer_get_text(buffer, &caret, &to, FALSE);
    return std::string(before) + "|" + after;
}

// Whether the stored plain text holds `part` (the words around the caret, the caret at "|"
// standing for what was typed there).
bool storedHolds(const JourneyApp& app, std::string part, const std::string& typed) {
    part.replace(part.find('|'), 1, typed);
    return app.queryValue("SELECT instr(body_plaintext, '" + part +
                          "') > 0 FROM thoughts WHERE id = 21") == "1";
}

// Ctrl+O, the query and Enter: the note found opens in the tab shown.
void openFromQuickOpen(JourneyApp& app, const std::string& query) {
    app.keys({GDK_KEY_Control_L, GDK_KEY_o});
    ASSERT_TRUE(app.waitFor([&] {
        return app.find([](GtkWidget* w) {
            const gchar* hint =
                GTK_IS_ENTRY(w) ? gtk_entry_get_placeholder_text(GTK_ENTRY(w)) : nullptr;
            return hint != nullptr && std::string(hint) == "Search thoughts and rivers" &&
                   gtk_widget_has_focus(w);
        }) != nullptr;
    })) << app.describeShown();
    app.type(query);
    app.keys({GDK_KEY_Return});
}

// The first start: the long note left at its end with Ctrl+End, Errands opened in its tab, the
// long note opened again (at its end, the caret after the last word), a key typed there, and
// Ctrl+Q. The place left is written for the next start to compare.
void firstStartLeavesTheEnd(const fs::path& profile) {
    JourneyOptions options;
    options.profile = profile;
    options.seedSql = seeds();
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    gtk_window_resize(app.window(), 1000, 700);
    GtkWidget* view = loadedLongNote(app);
    ASSERT_NE(view, nullptr) << app.describeShown();
    ASSERT_TRUE(app.clickToFocus(view)) << "the note's text never took the keyboard";
    // To the end, then two lines up and to the line's start: the caret is not where a load
    // leaves it.
    app.keys({GDK_KEY_Control_L, GDK_KEY_End});
    const int end = gtk_text_buffer_get_char_count(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)));
    ASSERT_TRUE(app.waitFor([&] {
        const Place p = placeOf(view);
        return p.caret == end && p.topLine > kParagraphs - 40;
    })) << describe(placeOf(view));
    app.keys({GDK_KEY_Up});
    app.keys({GDK_KEY_Up});
    app.keys({GDK_KEY_Home});
    ASSERT_TRUE(app.waitFor([&] { return placeOf(view).caret < end - 100; }))
        << describe(placeOf(view));
    // The scroll comes to rest and its place is stored.
    ASSERT_TRUE(app.waitFor([&] {
        return app.queryValue(
                   "SELECT count(*) FROM thought_editor_scroll_offsets WHERE thought_id = 21") ==
               "1";
    }));
    app.pump(400ms);  // the rest after the last frame of the reveal
    const Place left = drawnPlace(app, view);
    const std::string words = aroundCaret(view, 12);

    openFromQuickOpen(app, "errands");
    ASSERT_TRUE(app.waitFor(
        [&] {
            return showsOpenNote(app, "Errands") && textOfView(noteTextView(app)) == "Buy bread.";
        },
        20s))
        << app.describeShown();
    openFromQuickOpen(app, "long plan");
    view = loadedLongNote(app);
    ASSERT_NE(view, nullptr) << app.describeShown();
    EXPECT_EQ(shownWhereLeft(app, view, left), "") << "opened again";

    EXPECT_EQ(aroundCaret(view, 12), words);

    app.type("Z");
    EXPECT_TRUE(app.waitFor([&] { return storedHolds(app, words, "Z"); }, 20s))
        << "the key was not stored at " << words;
    const Place typed = drawnPlace(app, view);
    const std::string wordsTyped = aroundCaret(view, 12);
    quitWithCtrlQ(app);
    // For the next start (its own process): where the note was left.
    std::ofstream(profile / "place-left") << typed.topLine << " " << typed.caret << "\n"
                                          << wordsTyped;
}

TEST(ReopenJourney, ALongNoteOpenedAgainShowsWhereItWasLeftAndTakesTheNextKeyThere) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        firstStartLeavesTheEnd(first);
        return;
    }
    const TemporaryProfile temporary;
    ASSERT_FALSE(temporary.path.empty());
    ASSERT_TRUE(runFirstStart(temporary.path)) << "the first start failed (its output is above)";
    Place left;
    std::string words;
    {
        std::ifstream in(temporary.path / "place-left");
        in >> left.topLine >> left.caret;
        in.ignore();
        std::getline(in, words);
    }
    ASSERT_GT(left.caret, 0);

    // The next start shows the tab kept at the quit.
    JourneyOptions options;
    options.profile = temporary.path;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    gtk_window_resize(app.window(), 1000, 700);
    GtkWidget* view = loadedLongNote(app);
    ASSERT_NE(view, nullptr) << app.describeShown();
    EXPECT_EQ(shownWhereLeft(app, view, left), "") << "after the start";
    EXPECT_EQ(aroundCaret(view, 12), words);
    // The keys go to the note with a click on its tab, which leaves the caret where it is.
    GtkWidget* tab = app.find([](GtkWidget* w) {
        return GTK_IS_LABEL(w) && std::string(gtk_widget_get_name(w)) == "editor-tab-title" &&
               std::string(gtk_label_get_text(GTK_LABEL(w))) == "Long plan";
    });
    ASSERT_NE(tab, nullptr) << app.describeShown();
    app.click(tab);
    ASSERT_TRUE(app.waitFor([&] { return gtk_widget_has_focus(view); }))
        << "the note's text never took the keyboard";
    EXPECT_EQ(aroundCaret(view, 12), words);
    app.type("Y");
    EXPECT_TRUE(app.waitFor([&] { return storedHolds(app, words, "Y"); }, 20s))
        << "the key was not stored at " << words;
    quitWithCtrlQ(app);
}

}  // namespace
}  // namespace kestrova::journeys
