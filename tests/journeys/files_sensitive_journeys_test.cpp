// Files and the export follow whether sensitive notes are shown while they are open: hiding them
// from the palette (or by the vault's own timer) takes their files off the page at once, and
// showing them again brings them back, without leaving the page.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <chrono>
#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"

namespace kestrova::journeys {
namespace {

using namespace std::chrono_literals;

// One sensitive note with a file and one ordinary note with a file.
std::vector<std::string> notesWithFiles() {
    const std::string t = nowSeconds();
    return {
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, created_at, "
        "updated_at, sync_id, is_sensitive) VALUES (31, 'Private letters', 'Dear…', 'markdown', "
        "'Dear…', 'Private letters', " +
            t + ", " + t + ", '0c4f6a10-2b3c-4d5e-8f90-a1b2c3d4e531', 1)",
        "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, created_at, "
        "updated_at, sync_id) VALUES (32, 'Trip plan', 'Trains.', 'markdown', 'Trains.', "
        "'Trip plan', " +
            t + ", " + t + ", '0c4f6a10-2b3c-4d5e-8f90-a1b2c3d4e532')",
        "INSERT INTO media_assets (asset_id, thought_id, media_type, display_name, status, "
        "mime_type, file_extension, byte_size, created_at, updated_at) VALUES ('bank-statement', "
        "31, 'file', 'Bank statement', 'missing', 'application/pdf', 'pdf', 2048, " +
            t + ", " + t + ")",
        "INSERT INTO media_assets (asset_id, thought_id, media_type, display_name, status, "
        "mime_type, file_extension, byte_size, created_at, updated_at) VALUES ('train-times', "
        "32, 'file', 'Train times', 'missing', 'text/csv', 'csv', 1024, " +
            t + ", " + t + ")",
    };
}

TEST(FilesSensitiveJourney, HidingSensitiveNotesTakesTheirFilesOffTheOpenPage) {
    JourneyOptions options;
    options.seedSql = notesWithFiles();
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();

    // No PIN is set: showing sensitive notes needs no prompt.
    ASSERT_TRUE(runPaletteCommand(app, "show sensitive", "Show sensitive notes\u2026"))
        << app.describeShown();
    ASSERT_TRUE(runPaletteCommand(app, "files", "Go to Files")) << app.describeShown();
    ASSERT_NE(app.waitForText("Bank statement"), nullptr) << app.describeShown();
    ASSERT_NE(app.findText("Train times"), nullptr) << app.describeShown();
    ASSERT_NE(app.findText("2 files"), nullptr) << app.describeShown();

    // Hidden from the palette over the open page: the sensitive file goes, the other stays.
    ASSERT_TRUE(runPaletteCommand(app, "hide sensitive", "Hide sensitive notes"))
        << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return app.findText("Bank statement") == nullptr; }))
        << "a hidden note's file is still on the page: " << app.describeShown();
    EXPECT_NE(app.waitForText("1 file"), nullptr) << app.describeShown();
    EXPECT_NE(app.findText("Train times"), nullptr) << app.describeShown();
    EXPECT_EQ(app.findText("Hide sensitive files"), nullptr) << app.describeShown();

    // Shown again, still on the same page: the file comes back.
    ASSERT_TRUE(runPaletteCommand(app, "show sensitive", "Show sensitive notes\u2026"))
        << app.describeShown();
    EXPECT_NE(app.waitForText("Bank statement"), nullptr) << app.describeShown();
    EXPECT_NE(app.waitForText("2 files"), nullptr) << app.describeShown();
    EXPECT_NE(app.findText("Hide sensitive files"), nullptr) << app.describeShown();
    EXPECT_EQ(app.queryValue("SELECT count(*) FROM media_assets"), "2");
}

}  // namespace
}  // namespace kestrova::journeys
