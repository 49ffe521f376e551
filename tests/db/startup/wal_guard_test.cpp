// The start-up check of a write-ahead file beside the database: one's own is applied, another
// database's is set aside with the notes kept, and nothing writes the database file meanwhile.
#include "db/startup/wal_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../db_test_support.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/startup/startup_open.h"
#include "db/startup/wal_frames.h"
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

    std::vector<fs::path> keptFolders() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.is_directory() &&
                entry.path().filename().string().starts_with("kestrova_db.sqlite.kept-")) {
                found.push_back(entry.path());
            }
        }
        std::sort(found.begin(), found.end());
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

    const WalGuardOutcome outcome = guardAgainstForeignWal(file.string());
    EXPECT_EQ(outcome.kind, Kind::sound);
    // Only looked: the file and the frames are as they were, and a copy of both as found.
    EXPECT_EQ(bytesOf(file), fileBefore);
    EXPECT_EQ(bytesOf(wal), walBefore);
    ASSERT_EQ(keptFolders(), std::vector<fs::path>{fs::path(outcome.keptCopyPath)});
    EXPECT_EQ(bytesOf(fs::path(outcome.keptCopyPath) / "kestrova_db.sqlite"), fileBefore);
    EXPECT_EQ(bytesOf(fs::path(outcome.keptCopyPath) / "kestrova_db.sqlite-wal"), walBefore);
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

// Every way a "-wal" can be found at start, and what becomes of it.
TEST(WalGuardDecision, TheLastCloseAndTheFramesDecideWhatTheOpenApplies) {
    const FileStamp file{4096, 1767000000000000000, 42};
    const WalFingerprint left{8272, std::string(64, 'a')};
    const WalFingerprint other{8272, std::string(64, 'b')};
    const CleanCloseRecord cleanWithoutWal{file, std::nullopt};
    const CleanCloseRecord cleanWithWal{file, left};
    const FileStamp changed{8192, 1767000000000000001, 42};
    struct Case {
        const char* what;
        std::optional<CleanCloseRecord> lastClose;
        std::optional<FileStamp> now;
        std::int64_t frames;
        std::optional<WalFingerprint> wal;
        WalOrigin origin;
    };
    const std::vector<Case> origins{
        {"no frames after a crash", std::nullopt, file, 0, std::nullopt, WalOrigin::noFrames},
        {"no frames after a clean close", cleanWithoutWal, file, 0, std::nullopt,
         WalOrigin::noFrames},
        {"frames after a crash", std::nullopt, file, 3, other, WalOrigin::unknown},
        {"frames after a clean close that removed its own", cleanWithoutWal, file, 3, other,
         WalOrigin::notTheApps},
        {"the frames a clean close left", cleanWithWal, file, 3, left, WalOrigin::leftAtCleanClose},
        {"other frames than a clean close left", cleanWithWal, file, 3, other,
         WalOrigin::notTheApps},
        {"a file changed since its clean close", cleanWithoutWal, changed, 3, other,
         WalOrigin::unknown},
        {"a file gone since", cleanWithoutWal, std::nullopt, 3, other, WalOrigin::unknown},
    };
    for (const Case& c : origins) {
        EXPECT_EQ(walOriginOf(c.lastClose, c.now, c.frames, c.wal), c.origin) << c.what;
    }

    struct Decision {
        WalOrigin origin;
        ReplayCheck check;
        bool checked;
        Kind kind;
    };
    const std::vector<Decision> decisions{
        {WalOrigin::noFrames, ReplayCheck::otherFrames, false, Kind::nothingToCheck},
        {WalOrigin::notTheApps, ReplayCheck::continuesTheFile, false, Kind::setAside},
        {WalOrigin::unknown, ReplayCheck::continuesTheFile, true, Kind::sound},
        {WalOrigin::unknown, ReplayCheck::otherFrames, true, Kind::setAside},
        {WalOrigin::unknown, ReplayCheck::fileDamaged, true, Kind::damaged},
        {WalOrigin::unknown, ReplayCheck::unreadable, true, Kind::notChecked},
        {WalOrigin::leftAtCleanClose, ReplayCheck::continuesTheFile, true, Kind::sound},
        {WalOrigin::leftAtCleanClose, ReplayCheck::otherFrames, true, Kind::setAside},
    };
    for (const Decision& d : decisions) {
        EXPECT_EQ(walNeedsReplayCheck(d.origin), d.checked) << static_cast<int>(d.origin);
        EXPECT_EQ(decideWal(d.origin, d.check), d.kind)
            << static_cast<int>(d.origin) << " " << static_cast<int>(d.check);
    }
}

TEST_F(WalGuardTest, WhatSqliteWouldReplayIsCountedAsItsRecoveryCountsIt) {
    test_faults::leaveWalFrames(file, {"INSERT INTO notes (title) VALUES ('one')",
                                       "INSERT INTO notes (title) VALUES ('two')",
                                       "INSERT INTO notes (title) VALUES ('three')"});
    const std::string frames = bytesOf(wal);
    const std::optional<WalFrames> whole = readWalFrames(wal.string());
    ASSERT_TRUE(whole.has_value());
    ASSERT_GE(whole->replayable, 3);
    EXPECT_EQ(whole->header, frames.substr(0, kWalHeaderBytes));

    const auto countOf = [&](const std::string& bytes) {
        std::ofstream(wal, std::ios::binary | std::ios::trunc) << bytes;
        return readWalFrames(wal.string()).value_or(WalFrames{-1, {}}).replayable;
    };
    EXPECT_EQ(countOf(""), 0);
    EXPECT_EQ(countOf(frames.substr(0, kWalHeaderBytes)), 0);
    // A last transaction cut short: the ones before it still replay.
    const std::int64_t cut = countOf(frames.substr(0, frames.size() - 100));
    EXPECT_GT(cut, 0);
    EXPECT_LT(cut, whole->replayable);
    // One changed byte in the first page breaks the checksum chain from there on.
    std::string damaged = frames;
    damaged[kWalHeaderBytes + 24 + 100] ^= 0x01;
    EXPECT_EQ(countOf(damaged), 0);
    // A header that does not hold (a salt changed under its checksum): nothing replays.
    std::string reset = frames;
    reset[16] ^= 0x01;
    EXPECT_EQ(countOf(reset), 0);
    EXPECT_FALSE(readWalFrames((dir / "missing-wal").string()).has_value());
}

// The loss this guards against: a "-wal" of an older state of this very database, put back
// after the app closed cleanly, reads soundly through every check of the frames alone.
TEST_F(WalGuardTest, AnOlderWriteAheadFileOfThisDatabaseAfterACleanCloseIsSetAside) {
    test_faults::leaveWalFrames(file, {"INSERT INTO notes (title) VALUES ('first words')"});
    const std::string older = bytesOf(wal);
    // The next run applies them, writes more and closes cleanly: no "-wal" is left.
    EXPECT_EQ(scalar(file, "INSERT INTO notes (title) VALUES ('later words')"), "");
    ASSERT_FALSE(fs::exists(wal));
    const std::string closedFile = bytesOf(file);
    ASSERT_TRUE(writeCleanCloseMarker(file.string()));
    std::ofstream(wal, std::ios::binary) << older;

    const WalGuardOutcome outcome = guardAgainstForeignWal(file.string());

    ASSERT_EQ(outcome.kind, Kind::setAside);
    EXPECT_EQ(bytesOf(outcome.setAsidePath), older);
    EXPECT_EQ(bytesOf(fs::path(outcome.keptCopyPath) / "kestrova_db.sqlite"), closedFile);
    EXPECT_EQ(bytesOf(fs::path(outcome.keptCopyPath) / "kestrova_db.sqlite-wal"), older);
    EXPECT_EQ(scalar(file, "SELECT count(*) FROM notes WHERE title = 'later words'"), "1");
    // Taken at the start: a crash of this run finds no marker.
    EXPECT_FALSE(fs::exists(cleanCloseMarkerPathFor(file.string())));

    // Without the marker (a crash, or a version that wrote none) the frames alone read as this
    // file's and are applied; the copy still holds the later words.
    EXPECT_EQ(scalar(file, "PRAGMA wal_checkpoint(TRUNCATE)"), "0");
    std::ofstream(wal, std::ios::binary | std::ios::trunc) << older;
    const WalGuardOutcome unknown = guardAgainstForeignWal(file.string());
    EXPECT_EQ(unknown.kind, Kind::sound);
    ASSERT_FALSE(unknown.keptCopyPath.empty());
    const fs::path keptFile = dir / "kept-alone.sqlite";
    fs::copy_file(fs::path(unknown.keptCopyPath) / "kestrova_db.sqlite", keptFile);
    EXPECT_EQ(scalar(keptFile, "SELECT count(*) FROM notes WHERE title = 'later words'"), "1");
}

TEST_F(WalGuardTest, AfterACleanCloseAnEmptyOrHeaderOnlyWriteAheadFileIsNormal) {
    test_faults::leaveWalFrames(file, {"INSERT INTO notes (title) VALUES ('typed')"});
    const std::string header = bytesOf(wal).substr(0, kWalHeaderBytes);
    EXPECT_EQ(scalar(file, "PRAGMA wal_checkpoint(TRUNCATE)"), "0");
    for (const std::string& bytes : {std::string(), header}) {
        std::ofstream(wal, std::ios::binary | std::ios::trunc) << bytes;
        ASSERT_TRUE(writeCleanCloseMarker(file.string()));
        EXPECT_EQ(guardAgainstForeignWal(file.string()), WalGuardOutcome{})
            << bytes.size() << " bytes";
        EXPECT_EQ(bytesOf(wal), bytes);
    }
    EXPECT_TRUE(setAsideFiles().empty());
    EXPECT_TRUE(keptFolders().empty());
}

TEST_F(WalGuardTest, FramesAFileMayOwnAfterItsCleanCloseAreJudgedAndApplied) {
    // A clean close that could not remove its "-wal" (another process was reading): the marker
    // names it, and it is applied.
    test_faults::leaveWalFrames(file, {"INSERT INTO notes (title) VALUES ('left at close')"});
    ASSERT_TRUE(writeCleanCloseMarker(file.string()));
    EXPECT_EQ(guardAgainstForeignWal(file.string()).kind, Kind::sound);
    EXPECT_EQ(scalar(file, "SELECT count(*) FROM notes WHERE title = 'left at close'"), "1");
    ASSERT_FALSE(fs::exists(wal));

    // A file written by something else after the clean close: the marker no longer speaks for
    // it, and its frames are judged as after a crash.
    ASSERT_TRUE(writeCleanCloseMarker(file.string()));
    EXPECT_EQ(scalar(file, "INSERT INTO notes (title) VALUES ('another tool')"), "");
    test_faults::leaveWalFrames(file, {"INSERT INTO notes (title) VALUES ('its own')"});
    EXPECT_EQ(guardAgainstForeignWal(file.string()).kind, Kind::sound);
    EXPECT_EQ(scalar(file, "SELECT count(*) FROM notes WHERE title = 'its own'"), "1");
    EXPECT_TRUE(setAsideFiles().empty());
    EXPECT_EQ(keptFolders().size(), 2U);
}

TEST_F(WalGuardTest, OnlyTheNewestKeptCopiesStayAndNoPartialOne) {
    test_faults::leaveWalFrames(file, {"INSERT INTO notes (title) VALUES ('typed')"});
    fs::create_directory(dir / "kestrova_db.sqlite.kept-20260101T000000Z.partial-1");
    std::vector<std::string> kept;
    for (const char* stamp : {"20260101T000001Z", "20260101T000002Z", "20260101T000003Z",
                              "20260101T000004Z", "20260101T000004Z"}) {
        const std::optional<std::string> path = keepDatabaseAndWalAside(file.string(), stamp);
        ASSERT_TRUE(path.has_value());
        kept.push_back(*path);
    }
    EXPECT_EQ(kept.back(), file.string() + ".kept-20260101T000004Z-2");
    EXPECT_EQ(keptFolders(), (std::vector<fs::path>{kept[2], kept[3], kept[4]}));
    EXPECT_EQ(bytesOf(fs::path(kept[4]) / "kestrova_db.sqlite-wal"), bytesOf(wal));
}

}  // namespace
}  // namespace kestrova::db::wal_guard_tests
