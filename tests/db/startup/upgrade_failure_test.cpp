// The failure family's text forms and the error tests that classify failures.
#include "db/startup/upgrade_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "../db_test_support.h"
#include "core/platform/file_system_error.h"
#include "db/query/errors.h"

namespace kestrova::db {
namespace {

// Checks the messages of DatabaseUpgradeFailure and the functions that sort errors into kinds.
// Errors are built by hand as exception pointers, some nested in wrappers as the worker would pass
// them on, so no database has to fail for real. The lookup and the disk-full test must see through
// such wrappers. The last test measures real files, since the space a migration needs is worked
// out from their sizes.
std::exception_ptr sqliteError(int code, std::string message = "boom") {
    return std::make_exception_ptr(SqliteException(code, std::move(message)));
}

// `inner` thrown inside a wrapper the way the worker hands errors on.
std::exception_ptr wrapped(const std::exception_ptr& inner) {
    // The inner handler must be active when throw_with_nested runs, as that is how the original
    // error gets attached to the wrapper. The outer handler then captures the pair. A null inner
    // is not allowed, since rethrow_exception requires a real exception.
    try {
        try {
            std::rethrow_exception(inner);
        } catch (...) {
            std::throw_with_nested(std::runtime_error("worker error"));
        }
    } catch (...) {
        return std::current_exception();
    }
    // Not reached, because the inner block always throws; it only gives every path a return value.
    return nullptr;
}

TEST(DatabaseUpgradeFailureText, EachKindHasItsTextForm) {
    const std::exception_ptr cause = std::make_exception_ptr(std::runtime_error("bad"));
    EXPECT_STREQ(
        DatabaseUpgradeFailure::migrationFailed(cause, 91, 92, "/d/a.pre_migration.sqlite").what(),
        "DatabaseMigrationFailed: schema 91 \u2192 92 (copy: /d/a.pre_migration.sqlite): "
        "bad");
    // A missing copy path is spelled out as "none", so the message keeps the same shape with or
    // without a copy.
    EXPECT_STREQ(DatabaseUpgradeFailure::migrationFailed(cause, 3, 92, std::nullopt).what(),
                 "DatabaseMigrationFailed: schema 3 \u2192 92 (copy: none): bad");
    EXPECT_STREQ(DatabaseUpgradeFailure::noRoomToMigrate(cause, 4096, std::nullopt).what(),
                 "NoRoomToMigrate: 4096 bytes needed to finish the migration (copy: none): bad");
    EXPECT_STREQ(DatabaseUpgradeFailure::copyFailed(cause).what(), "DatabaseCopyFailed: bad");
    EXPECT_STREQ(DatabaseUpgradeFailure::noRoomForCopy(cause, 12).what(),
                 "NoRoomForDatabaseCopy: 12 bytes needed for the copy (bad)");
    // This kind takes no cause, since nothing was thrown: the version numbers alone, 95 against
    // 92, are the reason.
    const DatabaseUpgradeFailure newer = DatabaseUpgradeFailure::newerDatabase(95, 92);
    EXPECT_EQ(newer.kind(), DatabaseUpgradeFailure::Kind::newerDatabase);
    EXPECT_EQ(newer.fromVersion(), 95);
    EXPECT_STREQ(newer.what(),
                 "DatabaseNewerThanApp: schema 95 is newer than this app's schema 92; the file "
                 "was left untouched");
}

TEST(DatabaseUpgradeFailureChain, IsFoundInsideWrappers) {
    const std::exception_ptr failure = std::make_exception_ptr(
        DatabaseUpgradeFailure::copyFailed(std::make_exception_ptr(std::runtime_error("x"))));
    // Two wrappers deep, so looking only at the outermost exception or its direct child would miss
    // the failure.
    ASSERT_TRUE(findDatabaseUpgradeFailure(wrapped(wrapped(failure))));
    EXPECT_EQ(findDatabaseUpgradeFailure(wrapped(failure))->kind(),
              DatabaseUpgradeFailure::Kind::databaseCopyFailed);
    EXPECT_FALSE(findDatabaseUpgradeFailure(sqliteError(1)));
    EXPECT_FALSE(findDatabaseUpgradeFailure(nullptr));
    // The two entries are the wrapper and the failure. The "x" error given to copyFailed as its
    // cause does not count as a further link.
    EXPECT_EQ(errorChain(wrapped(failure)).size(), 2U);
}

TEST(IsDiskFullError, ClassifiesByCodeAndErrnoThroughTheChain) {
    // SQLite keeps the primary code in the low eight bits of an extended one: 13 + 256 * 3 = 781
    // reduces to 13, which is full, while 270 reduces to 14, which is not. A general I/O error,
    // code 10, counts only when its system errno is ENOSPC. Message text has no say, as the last
    // case shows.
    const struct {
        const char* name;
        std::exception_ptr error;
        bool full;
    } cases[] = {
        {"SQLITE_FULL", sqliteError(13), true},
        {"extended code 13 + 256k", sqliteError(13 + 256 * 3), true},
        {"SQLITE_IOERR with ENOSPC", std::make_exception_ptr(SqliteException(10, "io", "", ENOSPC)),
         true},
        {"constraint", sqliteError(19), false},
        {"SQLITE_CANTOPEN_ISDIR (14 + 256)", sqliteError(270), false},
        {"errno 28 inside the wrapper",
         wrapped(std::make_exception_ptr(FileSystemError(ENOSPC, "/x", "write"))), true},
        {"filesystem_error ENOSPC",
         std::make_exception_ptr(std::filesystem::filesystem_error(
             "rename", std::make_error_code(std::errc::no_space_on_device))),
         true},
        {"other errno", std::make_exception_ptr(FileSystemError(EACCES, "/x", "write")), false},
        {"text that only says full", std::make_exception_ptr(std::runtime_error("disk is full")),
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isDiskFullError(c.error), c.full) << c.name;
    }
}

TEST(IsFtsDamageError, MatchesTheThreeWordsInAnyCase) {
    const struct {
        const char* text;
        bool damage;
    } cases[] = {
        {"no such table: FTS5 vocab", true},
        {"database disk image is malformed", true},
        {"SQLITE_CORRUPT_VTAB", true},
        {"UPDATE thought_drafts SET x = 1", true},  // "fts" inside a word counts, on purpose
        {"UNIQUE constraint failed: thoughts.sync_id", false},
    };
    for (const auto& c : cases) {
        // These are plain runtime errors with no SQLite code, so the text alone has to decide.
        // Matching inside words accepts some false alarms, such as the "fts" in "drafts".
        EXPECT_EQ(isFtsDamageError(std::make_exception_ptr(std::runtime_error(c.text))), c.damage)
            << c.text;
    }
}

TEST(DatabaseMigrationBytesNeeded, AddsTheWalAndCountsMissingFilesAsZero) {
    testing::TempDir dir;
    const std::filesystem::path db = dir / "a.sqlite";
    // Neither file exists yet, and that must give 0 rather than an error.
    EXPECT_EQ(databaseMigrationBytesNeeded(db), 0);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes it, so
    // the size read next is the full 100 bytes.
    std::ofstream(db) << std::string(100, 'x');
    EXPECT_EQ(databaseMigrationBytesNeeded(db), 100);
    std::ofstream(db.string() + "-wal") << std::string(23, 'x');
    // 100 bytes of database plus 23 of write-ahead file.
    EXPECT_EQ(databaseMigrationBytesNeeded(db), 123);
}

}  // namespace
}  // namespace kestrova::db
