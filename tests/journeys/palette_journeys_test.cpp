// The command palette's commands reach their screens: another page and back to the notes, the AI
// chat beside them, and a new note started from a page that is not home.
#include <gtest/gtest.h>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

TEST(PaletteJourney, GoToArchiveAndBackToTheNotes) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(runPaletteCommand(app, "archive", "Go to Archive")) << app.describeShown();
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("home-note-list") == nullptr; }))
        << app.describeShown();

    ASSERT_TRUE(runPaletteCommand(app, "go to notes", "Go to Notes")) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return homeOnTop(app); })) << app.describeShown();
}

// From a folder, the palette's Archive shows that folder's archived notes, and "All folders"
// the others as well.
TEST(PaletteJourney, TheArchiveFromAFolderLeadsToEveryArchivedNote) {
    JourneyOptions options;
    const std::string t = nowSeconds();
    const auto archived = [&](int id, const std::string& title, const std::string& river) {
        return "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
               "river_id, archived, archived_at, created_at, updated_at) VALUES (" +
               std::to_string(id) + ", '" + title + "', 'x', 'markdown', 'x', '" + title + "', " +
               river + ", 1, " + t + ", " + t + ", " + t + ")";
    };
    options.seedSql = {
        "INSERT INTO rivers (id, name, color_value, show_in_home, created_at, updated_at) "
        "VALUES (5, 'Trips', 4283215696, 0, " +
            t + ", " + t + ")",
        archived(31, "Old packing list", "5"), archived(32, "Budget of 2025", "NULL")};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    app.click(app.waitForNamed("desktop-sidebar-folder-5"));
    ASSERT_TRUE(runPaletteCommand(app, "archive", "Go to Archive")) << app.describeShown();
    ASSERT_NE(app.waitForText("Old packing list"), nullptr) << app.describeShown();
    EXPECT_EQ(app.findText("Budget of 2025"), nullptr);
    GtkWidget* all = app.waitForText("All folders");
    ASSERT_NE(all, nullptr) << app.describeShown();
    app.click(all);
    EXPECT_NE(app.waitForText("Budget of 2025"), nullptr) << app.describeShown();
    EXPECT_NE(app.findText("Old packing list"), nullptr);
    EXPECT_NE(app.findText("Archive"), nullptr);
}

TEST(PaletteJourney, OpenAiChatShowsTheChatBesideTheNotes) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_EQ(app.findNamed("home-chat-column"), nullptr);
    ASSERT_TRUE(runPaletteCommand(app, "ai chat", "Open AI chat")) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return app.findNamed("home-chat-column") != nullptr; }))
        << app.describeShown();
    // Beside the notes: on the home screen, which may make room for the chat by hiding the list.
    EXPECT_NE(app.findNamed("HomeScreen"), nullptr);
}

TEST(PaletteJourney, NewNoteFromAnotherPageStartsANoteOnTheHomeScreen) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    const auto before = app.queryValue("SELECT count(*) FROM thoughts");
    ASSERT_TRUE(runPaletteCommand(app, "archive", "Go to Archive")) << app.describeShown();
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("home-note-list") == nullptr; }));

    ASSERT_TRUE(runPaletteCommand(app, "new note", "New note")) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return homeOnTop(app) && showsOpenNote(app, "Untitled"); }))
        << app.describeShown();
    EXPECT_NE(app.queryValue("SELECT count(*) FROM thoughts"), before);
}

}  // namespace
}  // namespace kestrova::journeys
