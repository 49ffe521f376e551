// The ways a note is opened from outside the list: a notification's click, a file's "Note" in the
// file browser, a note link at start and while the app runs. Each ends with the note open in the
// home screen's editor.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "notifications_standin.h"

namespace kestrova::journeys {
namespace {

// A folder that only the sidebar shows, a note in it and one at Home.
std::vector<std::string> gardenNotes(const std::string& extraColumns = "",
                                     const std::string& extraValues = "") {
    const std::string t = nowSeconds();
    return {
        "INSERT INTO rivers (id, name, color_value, show_in_home, created_at, updated_at) "
        "VALUES (7, 'Garden', 4283215696, 0, " +
            t + ", " + t + ")",
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, created_at, "
        "updated_at, river_id, sync_id" +
            extraColumns +
            ") VALUES (21, 'Water the plants', 'Tomatoes first.', 'markdown', 'Tomatoes first.', "
            "'Water the plants', " +
            t + ", " + t + ", 7, '5d1c4a52-7a51-4b53-9a43-0c8f3f1c2b21'" + extraValues + ")",
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, created_at, "
        "updated_at, sync_id) VALUES (22, 'Shopping list', 'Bread.', 'markdown', 'Bread.', "
        "'Shopping list', " +
            t + ", " + t + ", '9b7e3d10-1f0a-4c55-8e11-2a6d4f5e6a22')",
    };
}

TEST(OpenNoteJourney, ClickingAReminderNotificationOpensItsNoteAndRecordsIt) {
    // The reminder falls due a few seconds after the start: the app shows it while it runs. A
    // sanitizer build can take most of the start's minute: its reminder falls due after that.
#if defined(__SANITIZE_ADDRESS__)
    constexpr auto kDueAfterSeed = std::chrono::seconds(65);
#else
    constexpr auto kDueAfterSeed = std::chrono::seconds(12);
#endif
    JourneyOptions options;
    options.seedSql = gardenNotes(", reminder_at, reminder_context",
                                  ", " + nowSeconds(kDueAfterSeed) + ", 'Before noon'");
    JourneyApp app(options);
    ASSERT_TRUE(app.start(60s)) << app.failure();
    ASSERT_FALSE(showsOpenNote(app, "Water the plants"));

    // A start slower than that finds the reminder due already: it is then shown as missed, once
    // it is older than the scheduler's two minutes of grace.
    tools::NotificationsStandin& desktop = *app.notifications();
    ASSERT_TRUE(app.waitFor([&] { return !desktop.notified().empty(); }, 150s))
        << "the reminder was never shown";
    const auto shown = desktop.notified().back();
    EXPECT_EQ(shown.summary, "Water the plants");
    EXPECT_EQ(shown.body, "Before noon");

    desktop.invokeAction(shown.id, "default");
    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Water the plants"); }))
        << app.describeShown();
    // Its folder is the one the list shows.
    EXPECT_TRUE(app.waitFor([&] { return app.findText("Garden") != nullptr; }));
    // Seen now, so a later start never shows it again as missed.
    EXPECT_TRUE(app.waitFor(
        [&] {
            return app.queryValue(
                       "SELECT count(*) FROM notification_occurrences WHERE "
                       "thought_sync_id = '5d1c4a52-7a51-4b53-9a43-0c8f3f1c2b21'") == "1";
        },
        5s));
}

TEST(OpenNoteJourney, AFilesNoteActionOpensTheNoteTheFileBelongsTo) {
    JourneyOptions options;
    options.seedSql = gardenNotes();
    const std::string t = nowSeconds();
    options.seedSql.push_back(
        "INSERT INTO media_assets (asset_id, thought_id, media_type, display_name, status, "
        "mime_type, file_extension, byte_size, created_at, updated_at) VALUES ('budget-sheet', "
        "21, 'file', 'Budget sheet', 'missing', 'text/csv', 'csv', 2048, " +
        t + ", " + t + ")");
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();

    ASSERT_TRUE(runPaletteCommand(app, "files", "Go to Files")) << app.describeShown();
    GtkWidget* more = app.waitForText("More");
    ASSERT_NE(more, nullptr) << app.describeShown();
    app.click(more);
    GtkWidget* note = app.waitForText("Note");
    ASSERT_NE(note, nullptr) << app.describeShown();
    app.click(note);

    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Water the plants"); }))
        << app.describeShown();
    EXPECT_EQ(app.findText("Go to Files"), nullptr);
}

TEST(OpenNoteJourney, ANoteLinkAtStartOpensThatNote) {
    JourneyOptions options;
    options.seedSql = gardenNotes();
    options.arguments = {"kestrova://thought/21"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Water the plants"); }))
        << app.describeShown();
}

TEST(OpenNoteJourney, ANoteLinkFromALaterStartOpensItsNoteByIdOrSyncId) {
    JourneyOptions options;
    options.seedSql = gardenNotes();
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();

    app.laterStart({"kestrova://thought/9b7e3d10-1f0a-4c55-8e11-2a6d4f5e6a22"});
    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Shopping list"); }))
        << app.describeShown();
    app.laterStart({"kestrova://thought/21"});
    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Water the plants"); }))
        << app.describeShown();

    // A link to no note says so and leaves the open notes as they are.
    app.laterStart({"kestrova://thought/999"});
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining("no longer available"); }))
        << app.describeShown();
    EXPECT_TRUE(showsOpenNote(app, "Water the plants"));
}

}  // namespace
}  // namespace kestrova::journeys
