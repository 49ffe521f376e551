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
