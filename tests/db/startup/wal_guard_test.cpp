// The start-up check of a write-ahead file beside the database: one's own is applied, another
// database's is set aside with the notes kept, and nothing writes the database file meanwhile.
#include "db/startup/wal_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../db_test_support.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/startup/startup_open.h"
#include "support/sqlite_file_faults.h"

namespace kestrova::db::wal_guard_tests {
namespace {

namespace fs = std::filesystem;
using Kind = WalGuardOutcome::Kind;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One answer of SQLite for `sql` on `file`, or the error's text.
std::string scalar(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        value = std::string("error: ") + sqlite3_errmsg(db);
    } else if (const int rc = sqlite3_step(statement); rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        value = text != nullptr ? text : "";
    } else if (rc != SQLITE_DONE) {
        value = std::string("error: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

class WalGuardTest : public ::testing::Test {
  protected:
    // 400 notes, checkpointed into the file: no "-wal" left.
    void SetUp() override {
        std::vector<std::string> seed{
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, body TEXT)",
            "CREATE INDEX notes_title ON notes(title)"};
        for (int i = 0; i < 400; ++i) {
            seed.push_back("INSERT INTO notes (title, body) VALUES ('note " + std::to_string(i) +
                           "', printf('%.300c', 'x'))");
        }
        test_faults::leaveWalFrames(file, seed);
        EXPECT_EQ(scalar(file, "PRAGMA wal_checkpoint(TRUNCATE)"), "0");
        fs::remove(wal);
        fs::remove(fs::path(file.string() + "-shm"));
    }
    std::vector<fs::path> setAsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path().filename().string().find("-wal.not-applied-") != std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    testing::TempDir dir;
    fs::path file = dir / "kestrova_db.sqlite";
    fs::path wal = dir / "kestrova_db.sqlite-wal";
};

TEST_F(WalGuardTest, NoWriteAheadFileOrOneWithoutFramesHasNothingToCheck) {
    EXPECT_EQ(guardAgainstForeignWal(file.string()).kind, Kind::nothingToCheck);
    std::ofstream(wal, std::ios::binary) << std::string(32, '\0');
    EXPECT_EQ(guardAgainstForeignWal(file.string()).kind, Kind::nothingToCheck);
    EXPECT_EQ(guardAgainstForeignWal((dir / "missing.sqlite").string()).kind, Kind::nothingToCheck);
}

TEST_F(WalGuardTest, TheAppsOwnFramesFromAKilledRunAreKeptAndApplied) {
    test_faults::leaveWalFrames(file, {"INSERT INTO notes (title) VALUES ('typed before kill')"});
    const std::string fileBefore = bytesOf(file);
    const std::string walBefore = bytesOf(wal);

    EXPECT_EQ(guardAgainstForeignWal(file.string()), (WalGuardOutcome{Kind::sound, {}}));
    // Only looked: the file and the frames are as they were.
    EXPECT_EQ(bytesOf(file), fileBefore);
    EXPECT_EQ(bytesOf(wal), walBefore);
    EXPECT_EQ(scalar(file, "SELECT count(*) FROM notes"), "401");
    EXPECT_TRUE(setAsideFiles().empty());
}

TEST_F(WalGuardTest, AnotherDatabasesFramesAreSetAsideAndEveryNoteStaysReadable) {
    test_faults::writeForeignWal(wal);
    const std::string foreign = bytesOf(wal);
    // What SQLite alone makes of it: the notes are gone.
    {
        const fs::path probe = dir / "probe.sqlite";
        fs::copy_file(file, probe);
        fs::copy_file(wal, fs::path(probe.string() + "-wal"));
        EXPECT_TRUE(scalar(probe, "SELECT count(*) FROM notes").starts_with("error: "));
    }
    const std::string fileBefore = bytesOf(file);

    const WalGuardOutcome outcome = guardAgainstForeignWal(file.string());

    ASSERT_EQ(outcome.kind, Kind::setAside);
    EXPECT_EQ(bytesOf(file), fileBefore);
    EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0);
    ASSERT_EQ(setAsideFiles(), std::vector<fs::path>{fs::path(outcome.setAsidePath)});
    EXPECT_EQ(bytesOf(outcome.setAsidePath), foreign);  // kept, byte for byte
    EXPECT_EQ(scalar(file, "PRAGMA quick_check"), "ok");
    EXPECT_EQ(scalar(file, "SELECT count(*) FROM notes"), "400");
}

// A copy of this very file that lived on elsewhere (a backup's or another computer's): its frames
// read soundly and have the same tables, and only the file's identity tells them apart.
TEST_F(WalGuardTest, FramesOfACopyThatLivedOnElsewhereAreToldApartByTheIdentity) {
    const std::string identity = "SELECT device_id FROM meta";
    test_faults::leaveWalFrames(
        file, {"CREATE TABLE meta (device_id TEXT)", "INSERT INTO meta VALUES ('this-computer')"});
    EXPECT_EQ(scalar(file, "PRAGMA wal_checkpoint(TRUNCATE)"), "0");
    const fs::path elsewhere = dir / "elsewhere.sqlite";
    fs::copy_file(file, elsewhere);
    test_faults::leaveWalFrames(elsewhere, {"UPDATE meta SET device_id = 'other-computer'",
                                            "DELETE FROM notes WHERE id > 10"});
    fs::copy_file(fs::path(elsewhere.string() + "-wal"), wal, fs::copy_options::overwrite_existing);

    EXPECT_EQ(guardAgainstForeignWal(file.string(), identity).kind, Kind::setAside);
    EXPECT_EQ(scalar(file, "SELECT count(*) FROM notes"), "400");
    EXPECT_EQ(scalar(file, "SELECT device_id FROM meta"), "this-computer");

    // The file's own frames with the same identity are applied.
    test_faults::leaveWalFrames(file, {"DELETE FROM notes WHERE id > 390"});
    EXPECT_EQ(guardAgainstForeignWal(file.string(), identity).kind, Kind::sound);
    EXPECT_EQ(scalar(file, "SELECT count(*) FROM notes"), "390");
}

TEST_F(WalGuardTest, AFileDamagedOnItsOwnKeepsItsWriteAheadFileWhereItWas) {
    test_faults::damageTablePages(file, "notes");
    test_faults::writeForeignWal(wal);
    const std::string walBefore = bytesOf(wal);

    EXPECT_EQ(guardAgainstForeignWal(file.string()).kind, Kind::damaged);
    EXPECT_EQ(bytesOf(wal), walBefore);
    EXPECT_TRUE(setAsideFiles().empty());
}

TEST_F(WalGuardTest, ASetAsideNameIsNeverReused) {
    const std::string first = walSetAsidePathFor(file.string(), "20261229T101500Z");
    EXPECT_EQ(first, file.string() + "-wal.not-applied-20261229T101500Z");
    std::ofstream(first) << "x";
    EXPECT_EQ(walSetAsidePathFor(file.string(), "20261229T101500Z"), first + "-2");
}

// Through the start-up open of an app database: the outcome is reported and the app's open that
// follows reads the notes, not the other database.
TEST_F(WalGuardTest, TheStartupOpenReportsTheSetAsideFileAndOpensTheNotes) {
    fs::remove(file);
    {
        AppDatabase created(file.string());
        installMigrationStrategy(created);
        (void)runUntilComplete(created.customSelect("SELECT 1"));
        (void)runUntilComplete(created.customUpdate(
            "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
            "created_at, updated_at) VALUES (1, 'kept', '', 'markdown', '', '', 0, 0)",
            {}, {}));
        runUntilComplete(created.close());
    }
    ASSERT_FALSE(fs::exists(wal));
    test_faults::writeForeignWal(wal);

    auto outcome = std::make_shared<WalGuardOutcome>();
    const auto failure = runUntilComplete(openDatabaseBeforeStartup([&] {
        AppDatabaseOptions options;
        options.beforeSqliteOpen = [outcome](const std::string& main) {
            *outcome = guardAgainstForeignWal(main);
        };
        auto db = std::make_unique<AppDatabase>(file.string(), std::move(options));
        installMigrationStrategy(*db);
        return db;
    }));
    EXPECT_FALSE(failure);
    EXPECT_EQ(outcome->kind, Kind::setAside);
    EXPECT_EQ(scalar(file, "SELECT title FROM thoughts"), "kept");
    EXPECT_EQ(scalar(file, "PRAGMA quick_check"), "ok");
}

}  // namespace
}  // namespace kestrova::db::wal_guard_tests
