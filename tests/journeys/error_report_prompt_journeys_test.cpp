// The question whether error reports may be sent, as the user meets it at the start after a
// crash: it says the app closed unexpectedly last time (not that it just broke), and it waits
// until what the start offers the user (the copies of unsaved text an earlier run kept) is
// settled, instead of coming up over it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

namespace fs = std::filesystem;

// What a run that a fatal signal ended leaves behind for the next start.
void leaveCrashMarker(const JourneyApp& app) {
    const fs::path folder = app.profile() / "data" / "app.kestrova" / "error_log";
    fs::create_directories(folder);
    std::ofstream(folder / "crash.marker") << "SIGSEGV (Segmentation fault)\n"
                                           << "runner(main+0x1f)[0x55d0c0de1234]\n";
}

GtkWidget* consentQuestion(const JourneyApp& app) {
    return app.findText("Send automatically");
}

TEST(ErrorReportPromptJourney, AfterACrashTheQuestionSaysTheAppClosedUnexpectedlyLastTime) {
    JourneyApp app;
    leaveCrashMarker(app);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_TRUE(app.waitFor([&] { return consentQuestion(app) != nullptr; }, 60s))
        << app.describeShown();
    EXPECT_TRUE(app.showsTextContaining("Kestrova closed unexpectedly the last time it ran."))
        << app.describeShown();
    EXPECT_FALSE(app.showsTextContaining("just ran into an error")) << app.describeShown();
}

TEST(ErrorReportPromptJourney, TheQuestionWaitsUntilTheKeptCopiesAreSettled) {
    JourneyOptions options;
    const std::string t = nowSeconds();
    options.seedSql = {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
        "created_at, updated_at) VALUES (31, 'Plans', 'old text', 'markdown', 'old text', "
        "'Plans', " +
        t + ", " + t + ")"};
    JourneyApp app(options);
    leaveCrashMarker(app);
    const fs::path copies = app.profile() / "data" / "app.kestrova" / "unsaved-notes";
    fs::create_directories(copies);
    std::ofstream(copies / "note-31.md") << "# Plans\n\nthe text the crash kept\n";
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NE(app.waitForNamed("kept-note-copy-card", 30s), nullptr) << app.describeShown();

    // Long past the start's chores and the question's first tries: it must not cover the card.
    app.pump(8s);
    EXPECT_EQ(consentQuestion(app), nullptr) << "the question came up over the kept copy";
    GtkWidget* dismiss = app.findText("Dismiss");
    ASSERT_NE(dismiss, nullptr) << app.describeShown();
    app.click(dismiss);
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("kept-note-copy-card") == nullptr; }))
        << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return consentQuestion(app) != nullptr; }, 60s))
        << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys
