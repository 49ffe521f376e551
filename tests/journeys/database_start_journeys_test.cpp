// Starting on a database that is not as the app left it: another database's write-ahead file
// beside it (a restore or a sync tool can leave one), or damaged pages in the notes table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "journeys/journey_app.h"
#include "support/sqlite_file_faults.h"

namespace kestrova::journeys {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// `count` notes, ids 1.., in a profile that has run before (its file in WAL mode).
std::vector<std::string> seedNotes(int count) {
    return {"PRAGMA journal_mode=WAL",
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(count) +
                ") INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
                "created_at, updated_at, sync_id) SELECT i, 'Note ' || i, 'Words of note ' || i, "
                "'markdown', 'Words of note ' || i, 'Note ' || i, 1767000000 + i, "
                "1767000000 + i, printf('b7a1c0de-0000-4000-8000-%012d', i) FROM n"};
}

std::vector<fs::path> setAsideFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find("-wal.not-applied-") != std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST(DatabaseStartJourney, AnotherDatabasesWriteAheadFileLeavesEveryNoteAndTellsTheUser) {
    JourneyOptions options;
    options.seedSql = seedNotes(400);
    std::string foreignWal;
    options.beforeStart = [&](const fs::path& file) {
        test_faults::writeForeignWal(file.string() + "-wal");
        foreignWal = bytesOf(file.string() + "-wal");
    };
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();

    EXPECT_NE(app.waitForText("Your notes were kept as they were"), nullptr) << app.describeShown();
    EXPECT_TRUE(app.showsTextContaining("Nothing has been deleted.")) << app.describeShown();
    EXPECT_EQ(app.queryValue("SELECT count(*) FROM thoughts WHERE id BETWEEN 1 AND 400"), "400");
    EXPECT_EQ(app.queryValue("PRAGMA quick_check"), "ok");
    // The file is kept where the notice says, as it was.
    const std::vector<fs::path> kept = setAsideFiles(app.databaseFile().parent_path());
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(bytesOf(kept.front()), foreignWal);
    EXPECT_TRUE(app.showsTextContaining(kept.front().string())) << app.describeShown();
}

TEST(DatabaseStartJourney, ADamagedNotesTableGetsNoWriteBeforeTheUserChooses) {
    JourneyOptions options;
    options.seedSql = seedNotes(300);
    options.readyWidget = "home-notes-load-error";
    std::string before;
    fs::path file;
    options.beforeStart = [&](const fs::path& database) {
        file = database;
        test_faults::damageTablePages(database, "thoughts");
        before = bytesOf(database);
    };
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();

    // Long past the start-up chores (2 s after the first frame): nothing of them may land.
    app.pump(std::chrono::seconds(5));
    EXPECT_NE(app.findNamed("home-notes-load-error"), nullptr) << app.describeShown();
    EXPECT_EQ(bytesOf(file), before);
    const fs::path wal = file.string() + "-wal";
    EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0)
        << fs::file_size(wal) << " bytes of write-ahead frames";

    // The details say what is wrong in words, with SQLite's code, and no statement.
    GtkWidget* details = app.waitForText("Details");
    ASSERT_NE(details, nullptr) << app.describeShown();
    app.click(details);
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining("SQLITE_CORRUPT"); }))
        << app.describeShown();
    EXPECT_TRUE(app.showsTextContaining("is damaged")) << app.describeShown();
    EXPECT_FALSE(app.showsTextContaining("SELECT")) << app.describeShown();
    EXPECT_FALSE(app.showsTextContaining("SqliteException")) << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys
