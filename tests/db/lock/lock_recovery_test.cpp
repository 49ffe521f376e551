// Lock-error bursts with a fake clock, and one real stuck transaction cleared by a reopen.
#include "db/lock_recovery/database_lock_recovery.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "../db_test_support.h"
#include "core/async/run_until_complete.h"
#include "core/log/debug_log.h"
#include "core/platform/app_directories.h"
#include "db/app_database.h"
#include "db/lock_recovery/database_recovery_controller.h"
#include "db/query/errors.h"
#include "db/query/session.h"

namespace kestrova::db {
namespace {

// Checks how lock errors are recognised, when a burst of them triggers a reopen, and what the
// reopen, write hold and file deletion do to real files. The burst tests share a fixture whose
// clock is a plain variable and whose reopen only counts calls, so minutes pass instantly. The
// later tests work on files in a TempDir, and one feeds a genuine lock error from a second
// connection into the same recovery logic. Asynchronous calls go through runUntilComplete, so each
// result is final before the next step.
std::exception_ptr lockError() {
    return std::make_exception_ptr(SqliteException(5, "database is locked"));
}

// Drives one DatabaseLockRecovery per test. Only differences between times matter: failAt(20) sets
// the clock 20 seconds after the fixed base and then reports the error, so calls should use rising
// seconds.
class LockRecoveryTest : public ::testing::Test {
  protected:
    // Feeds one error at `seconds` on the fake clock.
    bool failAt(int seconds, std::exception_ptr error = lockError()) {
        now = DateTime::fromSeconds(1'700'000'000 + seconds);
        return runUntilComplete(recovery.recordFailure(std::move(error)));
    }
    // Uses the same clock as failAt but asks for recovery at once, without waiting for a burst.
    bool recoverNowAt(int seconds, std::exception_ptr error = lockError()) {
        now = DateTime::fromSeconds(1'700'000'000 + seconds);
        return runUntilComplete(recovery.recoverNow(std::move(error)));
    }

    DateTime now;
    int reopens = 0;
    bool reopenFails = false;
    // Declared last because its callbacks read the members above through this. The counter rises
    // before the possible throw, so reopens counts attempts, including failed ones.
    DatabaseLockRecovery recovery{[this]() -> Task<void> {
                                      ++reopens;
                                      if (reopenFails) {
                                          throw std::runtime_error("reopen failed");
                                      }
                                      co_return;
                                  },
                                  [this] { return now; }};
};

// Neither half is enough alone: a runtime_error with the right words is refused, and so is a
// SqliteException about a UNIQUE constraint. The code does not decide it either, since two
// accepted errors carry 1 and not 5. A null pointer counts as no lock error.
TEST(IsDatabaseLockedError, NeedsTheSqliteTypeAndALockPhrase) {
    const struct {
        std::exception_ptr error;
        bool locked;
    } cases[] = {
        {lockError(), true},
        {std::make_exception_ptr(SqliteException(1,
                                                 "cannot commit transaction - SQL statements in "
                                                 "progress")),
         true},
        {std::make_exception_ptr(
             SqliteException(1, "cannot start a transaction within a transaction")),
         true},
        {std::make_exception_ptr(std::runtime_error("database is locked")), false},
        {std::make_exception_ptr(SqliteException(19, "UNIQUE constraint failed")), false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isDatabaseLockedError(c.error), c.locked) << describeError(c.error);
    }
}

TEST_F(LockRecoveryTest, ThreeErrorsInsideTheWindowRecover) {
    EXPECT_FALSE(failAt(0));
    EXPECT_FALSE(failAt(10));
    EXPECT_TRUE(failAt(20));
    EXPECT_EQ(reopens, 1);
    // A successful recovery empties the window, so the next burst starts from zero.
    EXPECT_EQ(recovery.failuresInWindow(), 0U);
}

TEST_F(LockRecoveryTest, ErrorsSpreadPastTheWindowDoNot) {
    EXPECT_FALSE(failAt(0));
    EXPECT_FALSE(failAt(20));
    // At 40 the error from 0 has aged out, leaving those from 20 and 40, one short of the three
    // needed.
    EXPECT_FALSE(failAt(40));
    EXPECT_EQ(reopens, 0);
    // An error exactly 30 s old still counts.
    EXPECT_TRUE(failAt(50));
}

TEST_F(LockRecoveryTest, OtherErrorsAreNeitherCountedNorRecovered) {
    for (int t : {0, 1, 2}) {
        EXPECT_FALSE(failAt(t, std::make_exception_ptr(std::runtime_error("disk I/O error"))));
    }
    EXPECT_EQ(recovery.failuresInWindow(), 0U);
    EXPECT_FALSE(recoverNowAt(3, std::make_exception_ptr(std::runtime_error("nope"))));
    EXPECT_EQ(reopens, 0);
}

// The recovery starts at 2, so the cooldown ends at 122, and that exact second is already allowed.
// Errors during the cooldown still count: the burst that succeeds at 122 is made of 120, 121 and
// 122, while those from 60 to 62 are too old by then.
TEST_F(LockRecoveryTest, TheCooldownHoldsForTwoMinutesFromTheStart) {
    failAt(0);
    failAt(1);
    ASSERT_TRUE(failAt(2));
    for (int t : {60, 61, 62}) {
        EXPECT_FALSE(failAt(t));
    }
    EXPECT_EQ(reopens, 1);
    for (int t : {120, 121}) {
        EXPECT_FALSE(failAt(t));
    }
    EXPECT_TRUE(failAt(122));
    EXPECT_EQ(reopens, 2);
}

TEST_F(LockRecoveryTest, RecoverNowActsOnOneErrorOutsideTheCooldown) {
    EXPECT_TRUE(recoverNowAt(0));
    EXPECT_FALSE(recoverNowAt(60));
    // Exactly 120 seconds after the first recovery, the cooldown is over.
    EXPECT_TRUE(recoverNowAt(120));
    EXPECT_EQ(reopens, 2);
}

TEST_F(LockRecoveryTest, AFailedReopenReturnsFalseAndStillStartsTheCooldown) {
    reopenFails = true;
    failAt(0);
    failAt(1);
    EXPECT_FALSE(failAt(2));
    // The flag must clear even when the reopen throws.
    EXPECT_FALSE(recovery.recovering());
    EXPECT_FALSE(failAt(3));
    EXPECT_FALSE(failAt(4));
    EXPECT_EQ(reopens, 1);
    reopenFails = false;
    failAt(121);
    failAt(122);
    // The failed attempt at 2 blocks until 122, but at that second the window holds only the
    // errors from 121 and 122. The third arrives at 123.
    EXPECT_TRUE(failAt(123));
}

TEST(DatabaseRecoveryControllerTest, AReopenClearsARealStuckTransaction) {
    testing::TempDir dir;
    const std::string path = (dir / "kestrova_db.sqlite").string();
    std::shared_ptr<AppDatabase> app = std::make_shared<AppDatabase>(path);
    int made = 1;
    // Both callbacks capture app by reference, so after invalidate swaps the pointer, read returns
    // the new database. The made counter shows how often that happened.
    DatabaseRecoveryController controller({
        .read = [&] { return app; },
        .invalidate =
            [&] {
                app = std::make_shared<AppDatabase>(path);
                ++made;
            },
    });
    // The app's connection takes the write lock and never lets go.
    runUntilComplete(
        app->customStatement("BEGIN IMMEDIATE; INSERT INTO rivers (name) VALUES "
                             "('stuck');"));

    AppDatabase other(path);
    // A short timeout makes the blocked write fail after about 50 ms.
    runUntilComplete(other.customStatement("PRAGMA busy_timeout=50"));
    const auto write = [&] {
        runUntilComplete(other.customStatement("INSERT INTO rivers (name) VALUES ('other')"));
    };
    std::exception_ptr seen;
    try {
        write();
    } catch (...) {
        seen = std::current_exception();
    }
    // This real error is fed to the recovery below, so it must be recognised first or the burst
    // would never count.
    ASSERT_TRUE(isDatabaseLockedError(seen)) << describeError(seen);

    DateTime now = DateTime::fromSeconds(1'700'000'000);
    DatabaseLockRecovery recovery(
        [&]() -> Task<void> {
            Task<std::shared_ptr<AppDatabase>> reopening = controller.reopen();
            co_await std::move(reopening);
        },
        [&] { return now; });
    // Two reports stay below the threshold; the third, at 20 seconds, triggers the reopen.
    for (int seconds : {0, 10}) {
        now = DateTime::fromSeconds(1'700'000'000 + seconds);
        EXPECT_FALSE(runUntilComplete(recovery.recordFailure(seen)));
    }
    now = DateTime::fromSeconds(1'700'000'020);
    EXPECT_TRUE(runUntilComplete(recovery.recordFailure(seen)));
    EXPECT_EQ(made, 2);

    EXPECT_NO_THROW(write());
    // The stuck write was rolled back with its connection.
    const auto names = runUntilComplete(other.customSelect("SELECT name FROM rivers"));
    ASSERT_EQ(names.size(), 1U);
    EXPECT_EQ(names.front().read<std::string>("name"), "other");
    runUntilComplete(other.close());
    runUntilComplete(app->close());
}

TEST(HoldDatabaseWrites, ADamagedFileTakesNoWriteUntilTheHoldEnds) {
    testing::TempDir dir;
    const std::filesystem::path path = dir / "kestrova_db.sqlite";
    AppDatabase app(path.string());
    runUntilComplete(app.customStatement("INSERT INTO rivers (name) VALUES ('before')"));
    // Moves the first row into the main file and cuts the write-ahead log to zero bytes, so a
    // write that slipped through the hold would show as growth.
    runUntilComplete(app.customStatement("PRAGMA wal_checkpoint(TRUNCATE)"));
    const auto walSize = [&] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path.string() + "-wal", ec);
        // A missing log file counts as size 0, the same as an empty one.
        return ec ? std::uintmax_t{0} : size;
    };
    const auto before = walSize();

    runUntilComplete(holdDatabaseWrites(app, true));
    std::exception_ptr refused;
    try {
        runUntilComplete(app.customStatement("INSERT INTO rivers (name) VALUES ('during')"));
    } catch (...) {
        refused = std::current_exception();
    }
    // Must stop the test here, because rethrowing a null exception_ptr is undefined behaviour.
    ASSERT_TRUE(refused);
    try {
        std::rethrow_exception(refused);
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_READONLY) << e.what();
    }
    EXPECT_EQ(walSize(), before) << "nothing reaches the file while it is held";
    // Reads keep working during the hold, and the single row is the one from before it.
    EXPECT_EQ(runUntilComplete(app.customSelect("SELECT name FROM rivers")).size(), 1U);

    runUntilComplete(holdDatabaseWrites(app, false));
    EXPECT_NO_THROW(
        runUntilComplete(app.customStatement("INSERT INTO rivers (name) VALUES ('after')")));
    EXPECT_EQ(runUntilComplete(app.customSelect("SELECT name FROM rivers")).size(), 2U);
    runUntilComplete(app.close());
}

TEST(DeleteLocalDatabaseFiles, SweepsBothFoldersOrTheSharedOneOnce) {
    testing::TempDir dir;
    const std::filesystem::path support = dir / "support";
    const std::filesystem::path documents = dir / "documents";
    std::filesystem::create_directories(support);
    std::filesystem::create_directories(documents);
    // Puts the database, its two side files and the pre-migration copy next to an unrelated
    // notes.txt, which must survive the sweep.
    const auto plant = [](const std::filesystem::path& folder) {
        for (const char* name :
             {"kestrova_db.sqlite", "kestrova_db.sqlite-wal", "kestrova_db.sqlite-shm",
              "kestrova_db.pre_migration.sqlite", "notes.txt"}) {
            std::ofstream(folder / name) << "x";
        }
    };
    // Directory order is unspecified and the names are not sorted, which is fine while one file is
    // expected to remain.
    const auto left = [](const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    };
    plant(support);
    plant(documents);
    {
        const ScopedAppDirectories scope(
            {.applicationSupport = support, .documents = documents, .temporary = std::nullopt});
        deleteLocalDatabaseFiles();
    }
    EXPECT_EQ(left(support), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(left(documents), std::vector<std::string>{"notes.txt"});

    plant(support);
    {
        const ScopedAppDirectories scope(
            {.applicationSupport = support, .documents = support, .temporary = std::nullopt});
        // With both settings naming one folder, its files are gone after one pass, and that must
        // not turn into an error.
        EXPECT_NO_THROW(deleteLocalDatabaseFiles());
    }
    EXPECT_EQ(left(support), std::vector<std::string>{"notes.txt"});
}

}  // namespace
}  // namespace kestrova::db
