// Reclaiming free pages and optimising, on real database files.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "app/root/database_upkeep.h"
#include "core/async/run_until_complete.h"

namespace kestrova::app {
namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own, named from the process id and the test name, so tests
// running in parallel processes don't open each other's database.
class UpkeepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kestrova-upkeep-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a directory under the same name; a
        // db.sqlite in it would make CREATE TABLE in fixture() fail.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A database of small pages: `rows` rows of 400 bytes, then every other one deleted, so
    // the free list holds about rows / 2 pages. Stamped as current so no migration runs.
    std::string fixture(int autoVacuum, int rows) {
        const std::string path = (dir_ / "db.sqlite").string();
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        // The order matters: SQLite takes page_size and auto_vacuum freely only while the file has
        // no tables. A 512-byte page has room for one 400-byte body but not two, so each deleted
        // row frees a whole page: 400 rows leave about 200 free.
        const std::string sql =
            "PRAGMA page_size=512; PRAGMA auto_vacuum=" + std::to_string(autoVacuum) +
            "; CREATE TABLE filler(id INTEGER PRIMARY KEY, body BLOB);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(rows) +
            ") INSERT INTO filler SELECT i, randomblob(400) FROM n;"
            "DELETE FROM filler WHERE id % 2 = 0; PRAGMA user_version=93;";
        EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        return path;
    }

    static std::int64_t pragma(db::AppDatabase& database, const char* name) {
        return runUntilComplete(database.pragma(name));
    }

    fs::path dir_;
};

TEST_F(UpkeepTest, RewriteSwitchesOnIncrementalVacuumOnlyWhenSmallOrAtStartup) {
    auto database = std::make_shared<db::AppDatabase>(fixture(0, 400));
    UpkeepPolicy tight;
    // At 512 bytes a page, 4096 is only 8 pages, while 400 rows fill around 200 KB.
    tight.liveRewriteLimitBytes = 4096;  // the fixture is larger
    ReclaimReport live =
        runUntilComplete(reclaimDatabaseSpace(database, UpkeepMoment::live, tight));
    EXPECT_EQ(live.action, ReclaimAction::rewriteDeferred);
    EXPECT_GT(live.sizeBytes, 4096);
    EXPECT_EQ(pragma(*database, "auto_vacuum"), 0);

    // Same database and policy as the live call, which changed nothing, so the moment alone
    // decides between deferring and rewriting.
    ReclaimReport startup =
        runUntilComplete(reclaimDatabaseSpace(database, UpkeepMoment::startup, tight));
    EXPECT_EQ(startup.action, ReclaimAction::rewritten);
    // 2 is SQLite's value for incremental auto-vacuum; the fixture started at 0, none.
    EXPECT_EQ(pragma(*database, "auto_vacuum"), 2);
    EXPECT_EQ(pragma(*database, "freelist_count"), 0);

    // The default limit is exclusive: 67108863 bytes may be rewritten live, 67108864 may not.
    EXPECT_TRUE(mayRewriteDatabase(64 * 1024 * 1024 - 1, UpkeepMoment::live, {}));
    EXPECT_FALSE(mayRewriteDatabase(64 * 1024 * 1024, UpkeepMoment::live, {}));
}

TEST_F(UpkeepTest, IncrementalModeReclaimsFromTheThresholdInSteps) {
    UpkeepPolicy small;
    small.freePageThreshold = 64;
    small.pagesPerStep = 16;
    {  // Below the threshold: nothing.
        // 100 rows leave about 50 free pages, under the threshold of 64.
        auto database = std::make_shared<db::AppDatabase>(fixture(2, 100));
        const std::int64_t before = pragma(*database, "freelist_count");
        ASSERT_LT(before, small.freePageThreshold);
        // With an empty free list, a result of none would say nothing about the threshold.
        ASSERT_GT(before, 0);
        const auto report =
            runUntilComplete(reclaimDatabaseSpace(database, UpkeepMoment::live, small));
        EXPECT_EQ(report.action, ReclaimAction::none);
        EXPECT_EQ(pragma(*database, "freelist_count"), before);
    }
    // Both blocks use the same db.sqlite path, so the first file has to go before fixture() can
    // create its table again.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    {  // Above it: steps of 16 pages until nothing is left.
        auto database = std::make_shared<db::AppDatabase>(fixture(2, 400));
        const std::int64_t before = pragma(*database, "freelist_count");
        ASSERT_GE(before, small.freePageThreshold);
        const auto report =
            runUntilComplete(reclaimDatabaseSpace(database, UpkeepMoment::live, small));
        EXPECT_EQ(report.action, ReclaimAction::incremental);
        // Division rounded up, as the last step may be a partial one: 200 free pages would give
        // 215 / 16 = 13 steps, twelve of 16 pages and one of 8.
        EXPECT_EQ(report.steps, (before + 15) / 16);
        EXPECT_EQ(pragma(*database, "freelist_count"), 0);
    }
}

TEST_F(UpkeepTest, FailuresAreReportedNotThrown) {
    auto database = std::make_shared<db::AppDatabase>(":memory:");
    // Closing first makes the later work on this database fail; an exception escaping either call
    // below would fail the test.
    runUntilComplete(database->close());
    EXPECT_EQ(runUntilComplete(reclaimDatabaseSpace(database, UpkeepMoment::live)).action,
              ReclaimAction::failed);
    runUntilComplete(optimizeDatabase(database));
    // A failed optimise must not count as done.
    EXPECT_FALSE(database->queryPlannerOptimized());
}

TEST(Optimize, FirstRunAnalysesMoreThoroughly) {
    // The limit comes first because it bounds the ANALYZE that optimize may run after it. Only the
    // mask on optimize differs between the two cases.
    EXPECT_EQ(optimizeStatements(false),
              (std::vector<std::string>{"PRAGMA analysis_limit=400", "PRAGMA optimize=0x10002"}));
    EXPECT_EQ(optimizeStatements(true),
              (std::vector<std::string>{"PRAGMA analysis_limit=400", "PRAGMA optimize"}));
}

}  // namespace
}  // namespace kestrova::app
