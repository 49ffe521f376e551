// A note's row in the home list carries a second line: the first words of its body. It shows
// with the row's first frame (also for a note stored in the markdown form only, as an older
// profile or an import keeps it), follows an edit of the body once it is saved, and is there
// again with the first frame after a restart.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "journeys/drawn_text.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "journeys/temporary_profile.h"

namespace kestrova::journeys {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> seeds() {
    const std::string t = nowSeconds(-std::chrono::minutes(5));
    const std::string earlier = nowSeconds(-std::chrono::minutes(30));
    return {
        // The markdown form only: no body JSON yet.
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
        "created_at, updated_at, sync_id) VALUES (21, 'Water the plants', 'Tomatoes first.', "
        "'markdown', 'Tomatoes first.', 'Water the plants', " +
            t + ", " + t + ", 'b7a1c0de-0000-4000-8000-000000000021')",
        "INSERT INTO thoughts (id, title, body, body_json, body_format, body_plaintext, preview, "
        "created_at, updated_at, sync_id) VALUES (22, 'Call the bank', 'Ask about the card.', "
        "'{\"ops\":[{\"insert\":\"Ask about the card.\\n\"}]}', 'superdoc', "
        "'Ask about the card.', 'Call the bank', " +
            earlier + ", " + earlier + ", 'b7a1c0de-0000-4000-8000-000000000022')"};
}

std::optional<DrawnText> drawnIn(const DrawnFrame& frame, const std::string& text) {
    for (const DrawnText& d : frame) {
        if (d.text == text) {
            return d;
        }
    }
    return std::nullopt;
}

// The texts of a frame, for a failure message.
std::string describe(const DrawnFrame& frame) {
    std::string out;
    for (const DrawnText& d : frame) {
        out += "\n  \"" + d.text + "\" at " + std::to_string(static_cast<int>(d.y));
    }
    return out;
}

// The index of the first list frame that drew `title`, if any.
std::optional<std::size_t> firstFrameWith(const std::string& title) {
    const auto& frames = drawnFrames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (drawnIn(frames[i], title)) {
            return i;
        }
    }
    return std::nullopt;
}

// Empty when the frame that first drew `title` drew `line` under it, in the same row; else what
// that frame drew.
std::string secondLineWithTheRow(const std::string& title, const std::string& line) {
    const auto first = firstFrameWith(title);
    if (!first) {
        return "no frame drew \"" + title + "\"";
    }
    const DrawnFrame& frame = drawnFrames()[*first];
    const auto row = drawnIn(frame, title);
    const auto second = drawnIn(frame, line);
    if (second && second->y > row->y && second->y < row->y + 40) {
        return "";
    }
    return "frame " + std::to_string(*first) + " drew \"" + title + "\" without \"" + line +
           "\" under it:" + describe(frame);
}

// Waits until the list has drawn both rows.
bool listDrew(JourneyApp& app, const std::string& a, const std::string& b) {
    return app.waitFor([&] { return firstFrameWith(a) && firstFrameWith(b); }, 20s);
}

// The latest frame drew `text`, redrawing the list until it does (bounded).
bool listShows(JourneyApp& app, const std::string& text) {
    return app.waitFor(
        [&] {
            if (GtkWidget* list = app.findNamed("home-note-list")) {
                gtk_widget_queue_draw(list);
            }
            const auto& frames = drawnFrames();
            return !frames.empty() && drawnIn(frames.back(), text).has_value();
        },
        10s);
}

// The first start: both rows show their second line in their first frame; the markdown note is
// opened from its row and its first line edited; the row follows once the edit is stored.
void firstStartEditsTheBody(const fs::path& profile) {
    recordDrawnFrames(isNoteListCanvas);
    JourneyOptions options;
    options.profile = profile;
    options.seedSql = seeds();
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(listDrew(app, "Water the plants", "Call the bank")) << app.describeShown();
    EXPECT_EQ(secondLineWithTheRow("Water the plants", "Tomatoes first."), "");
    EXPECT_EQ(secondLineWithTheRow("Call the bank", "Ask about the card."), "");
    saveScreenshot(app, "note-row-second-line-start");

    // Opened with a click on its row (where its title was drawn), edited at its start.
    GtkWidget* list = app.findNamed("home-note-list");
    ASSERT_NE(list, nullptr);
    const auto row =
        drawnIn(drawnFrames()[*firstFrameWith("Water the plants")], "Water the plants");
    app.clickAt(list, static_cast<int>(row->x) + 40, static_cast<int>(row->y) + 8);
    GtkWidget* view = nullptr;
    ASSERT_TRUE(app.waitFor(
        [&] {
            view = noteTextView(app);
            return view != nullptr && textOfView(view) == "Tomatoes first.";
        },
        20s))
        << app.describeShown();
    ASSERT_TRUE(app.clickToFocus(view)) << "the note's text never took the keyboard";
    app.keys({GDK_KEY_Control_L, GDK_KEY_Home});
    app.type("Now ");
    ASSERT_TRUE(app.waitFor(
        [&] {
            return app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = 21") ==
                   "Now Tomatoes first.";
        },
        20s))
        << app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = 21").value_or("(none)");
    EXPECT_TRUE(listShows(app, "Now Tomatoes first."))
        << "the row's second line after the save:" << describe(drawnFrames().back());
    EXPECT_TRUE(listShows(app, "Ask about the card."));
    quitWithCtrlQ(app);
}

TEST(NoteRowJourney, EachRowShowsItsSecondLineWithItsFirstFrameAfterAnEditAndARestart) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        firstStartEditsTheBody(first);
        return;
    }
    const TemporaryProfile temporary;
    ASSERT_FALSE(temporary.path.empty());
    ASSERT_TRUE(runFirstStart(temporary.path)) << "the first start failed (its output is above)";

    recordDrawnFrames(isNoteListCanvas);
    JourneyOptions options;
    options.profile = temporary.path;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(listDrew(app, "Water the plants", "Call the bank")) << app.describeShown();
    EXPECT_EQ(secondLineWithTheRow("Water the plants", "Now Tomatoes first."), "");
    EXPECT_EQ(secondLineWithTheRow("Call the bank", "Ask about the card."), "");
    EXPECT_EQ(app.queryValue("SELECT body_plaintext FROM thoughts WHERE id = 21"),
              "Now Tomatoes first.");
    saveScreenshot(app, "note-row-second-line-restart");
    quitWithCtrlQ(app);
}

}  // namespace
}  // namespace kestrova::journeys
