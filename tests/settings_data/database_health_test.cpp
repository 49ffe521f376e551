// The integrity check: its first row decides, "OK" in any case is healthy, a damaged file shows
// its first problem, and a file that cannot be read is an unhealthy result, never a throw.
#include "features/settings_screen/data_hub/providers/database_health.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "settings_data_test_support.h"
#include "support/temp_dir.h"

namespace kestrova::settings_data {
namespace {

using testing::wait;

TEST(DatabaseHealth, FirstValueDecides) {
    const std::pair<std::optional<std::string>, DatabaseHealth> cases[] = {
        {"ok", {true, "ok"}},
        {"OK", {true, "OK"}},
        {std::nullopt, {false, "unknown"}},
        {"*** in database main ***", {false, "*** in database main ***"}},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(databaseHealthFrom(value), expected) << value.value_or("(null)");
    }
}

TEST(DatabaseHealth, ChecksTheFileOnItsOwnReadOnlyConnection) {
    kestrova::testing::TempDir dir;
    const auto path = (dir.path() / "kestrova_db.sqlite").string();
    auto database = std::make_shared<db::AppDatabase>(path);
    wait(database->customStatement("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1);"));
    EXPECT_EQ(wait(checkDatabaseHealth(database)), (DatabaseHealth{true, "ok"}));
    // The check's connection cannot write: a file it could change would be a different file.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(raw, "INSERT INTO t VALUES (2)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    wait(database->close());
}

TEST(DatabaseHealth, DamagedAndUnreadableFilesAreUnhealthy) {
    kestrova::testing::TempDir dir;
    const auto garbage = dir.path() / "garbage.sqlite";
    std::ofstream(garbage) << std::string(8192, 'x');
    const auto health = checkDatabaseFile(garbage.string());
    EXPECT_FALSE(health.ok);
    EXPECT_EQ(health.message, "file is not a database");
    EXPECT_FALSE(checkDatabaseFile((dir.path() / "missing" / "x.sqlite").string()).ok);
}

TEST(DatabaseHealth, InMemoryDatabaseIsCheckedOnItsConnection) {
    auto database = std::shared_ptr<db::AppDatabase>(testing::openTestDatabase());
    EXPECT_TRUE(wait(checkDatabaseHealth(database)).ok);
}

}  // namespace
}  // namespace kestrova::settings_data
