// The start-up open: what it returns for each kind of outcome, and what it leaves on disk.
#include "db/startup/startup_open.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "../db_test_support.h"
#include "../migration/migration_test_support.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/query/session.h"

namespace kestrova::db {
namespace {

namespace fs = std::filesystem;
using Kind = DatabaseUpgradeFailure::Kind;

// Runs the start-up open against real files in a temporary directory and checks both its answer
// and the files it leaves. The fixture's open() hands openDatabaseBeforeStartup a factory for an
// AppDatabase with its migration strategy, then waits for the result: an empty optional, or the
// upgrade failure. Faults are injected through the strategy's hooks. The tests then compare the
// database's bytes or schema version and look for the pre-migration copy, often over several opens
// in a row, since the copy's life spans more than one start.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class StartupOpenTest : public ::testing::Test {
  protected:
    // An empty file argument means the fixture's own path. The factory captures its target and
    // options by value, so it does not depend on this function's locals.
    std::optional<DatabaseUpgradeFailure> open(MigrationStrategyOptions options = {},
                                               std::string file = {}) {
        const std::string target = file.empty() ? path.string() : file;
        return runUntilComplete(openDatabaseBeforeStartup([target, options] {
            auto db = std::make_unique<AppDatabase>(target);
            installMigrationStrategy(*db, options);
            return db;
        }));
    }
    // Throws only before the step to the given version, so earlier steps still run. From schema
    // 91, failingAt(92) stops the first step.
    static MigrationStrategyOptions failingAt(int version) {
        return {.steps = {.beforeStep = [version](int step, Session&) {
                    if (step == version) {
                        throw std::runtime_error("injected fault");
                    }
                }}};
    }

    // Must stay the first member: path and copy are initialized from it, in declaration order.
    testing::TempDir dir;
    fs::path path = dir / "kestrova_db.sqlite";
    fs::path copy = dir / "kestrova_db.pre_migration.sqlite";
};

TEST_F(StartupOpenTest, ANewDatabaseIsCreatedAtTheCurrentVersion) {
    EXPECT_FALSE(open());
    EXPECT_EQ(testing::userVersion(path), 93);
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(StartupOpenTest, AFailedStepLeavesTheFileUnchangedAndARetrySucceeds) {
    testing::buildFixture("v91", path);
    const std::string before = bytesOf(path);

    // The fault hits the step to 92, yet the failure names the whole upgrade, 91 to 93.
    const std::optional<DatabaseUpgradeFailure> failure = open(failingAt(92));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::databaseMigrationFailed);
    EXPECT_EQ(failure->fromVersion(), 91);
    EXPECT_EQ(failure->toVersion(), 93);
    EXPECT_EQ(failure->copyPath(), copy.string());
    EXPECT_EQ(std::string(failure->what()), "DatabaseMigrationFailed: schema 91 \u2192 93 (copy: " +
                                                copy.string() + "): injected fault");
    // Comparing bytes is stricter than comparing versions: a step that was rolled back but still
    // altered a page would show here.
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(testing::RawDb(copy).integer("PRAGMA user_version"), 91);

    // The next attempt keeps the first copy instead of making another.
    MigrationStrategyOptions again = failingAt(92);
    bool copiedAgain = false;
    // The hook runs only if a copy is made again, so the flag staying false shows that the first
    // one was reused.
    again.copy.afterVacuum = [&](const std::string&) { copiedAgain = true; };
    EXPECT_TRUE(open(again));
    EXPECT_FALSE(copiedAgain);

    // With no injected fault the upgrade completes, and that success is what removes the copy.
    EXPECT_FALSE(open());
    EXPECT_EQ(testing::userVersion(path), 93);
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(StartupOpenTest, AFullDiskInsideAStepIsNoRoomToMigrate) {
    testing::buildFixture("v91", path);
    // Stands in for a full disk: the page limit is set to the present page count, so the new table
    // and its 1,000,000-byte row cannot fit and SQLite reports the database as full.
    MigrationStrategyOptions options{.steps = {.beforeStep = [](int, Session& s) {
                                         s.execute("PRAGMA max_page_count = " +
                                                   std::to_string(s.pragmaInteger("page_count")));
                                         s.execute("CREATE TABLE filler (b BLOB)");
                                         s.execute("INSERT INTO filler VALUES (zeroblob(1000000))");
                                     }}};
    const std::optional<DatabaseUpgradeFailure> failure = open(options);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::noRoomToMigrate);
    EXPECT_EQ(failure->copyPath(), copy.string());
    EXPECT_EQ(failure->bytesNeeded(), static_cast<std::int64_t>(fs::file_size(path)));
    EXPECT_EQ(testing::userVersion(path), 91);
}

TEST_F(StartupOpenTest, AStepFailureOnAMemoryDatabaseNamesNoCopy) {
    AppDatabase db(":memory:");
    // The failure is caught inside the worker's callback and returned as a value, so the test sees
    // it before any wrapping on the way out.
    const auto failure = runUntilComplete(db.run([&db](Session& s) {
        try {
            migrateWithCopy(s, db, 91, 92, failingAt(92));
        } catch (const DatabaseUpgradeFailure& f) {
            return std::optional<DatabaseUpgradeFailure>(f);
        }
        return std::optional<DatabaseUpgradeFailure>();
    }));
    // Closed before the assertions, because a failing ASSERT_TRUE returns from the test at once
    // and would skip the close.
    runUntilComplete(db.close());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->copyPath(), std::nullopt);
    EXPECT_NE(std::string(failure->what()).find("(copy: none): injected fault"), std::string::npos);
}

TEST_F(StartupOpenTest, ADatabaseFromANewerBuildIsRefusedAndLeftAlone) {
    testing::createCurrentDatabase(path);
    testing::RawDb(path).exec("PRAGMA user_version = 95");
    // Read after the version was raised to 95, so the comparison covers only what the open itself
    // does.
    const std::string before = bytesOf(path);
    const std::optional<DatabaseUpgradeFailure> failure = open();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::newerDatabase);
    EXPECT_EQ(failure->fromVersion(), 95);
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(StartupOpenTest, ACopyOfAnUpgradeThatDeletedOldDataOutlivesOneStart) {
    testing::buildFixture("v25", path);
    // A leftover partial copy must be cleared by the next start, while the finished copy beside it
    // stays.
    std::ofstream(copy.string() + ".partial-1-ab") << "left by a crash";
    EXPECT_FALSE(open());
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(copy.string() + ".partial-1-ab"));
    // The second start has nothing to upgrade and is the one that removes the copy.
    EXPECT_FALSE(open());
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(StartupOpenTest, ACreationFailureIsLeftToTheApp) {
    const auto failure = runUntilComplete(openDatabaseBeforeStartup([this] {
        auto db = std::make_unique<AppDatabase>(path.string());
        db->setCreationCallback([](Session&) { throw std::runtime_error("no schema"); });
        return db;
    }));
    // An empty result means no upgrade failure, not a usable database: the creation callback
    // threw, and that error is not reported here.
    EXPECT_FALSE(failure);
}

}  // namespace
}  // namespace kestrova::db
