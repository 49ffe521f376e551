// The copy taken before an upgrade: its name, how it is made, reused, raced and swept.
#include "db/migration/pre_migration_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

#include "../db_test_support.h"
#include "core/async/run_until_complete.h"
#include "core/log/debug_log.h"
#include "db/app_database.h"
#include "db/query/session.h"
#include "db/startup/upgrade_failure.h"
#include "migration_test_support.h"

namespace kestrova::db {
namespace {

namespace fs = std::filesystem;

// The ending is matched with case: "a.sqlite" loses it before the suffix is added, while
// "a.SQLITE" and "a.db" are kept whole. A name that is nothing but ".sqlite" leaves an empty stem
// and becomes the bare suffix.
TEST(PreMigrationCopyPath, DropsOnlyAnExactSqliteExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.sqlite", "a.pre_migration.sqlite"},
        {"a.SQLITE", "a.SQLITE.pre_migration.sqlite"},
        {"/data/notes.db", "/data/notes.db.pre_migration.sqlite"},
        {"/data/kestrova_db.sqlite", "/data/kestrova_db.pre_migration.sqlite"},
        {"a.db", "a.db.pre_migration.sqlite"},
        {".sqlite", ".pre_migration.sqlite"},
    };
    for (const auto& [path, copy] : cases) {
        EXPECT_EQ(preMigrationCopyPathFor(path), copy) << path;
    }
    // The partial name is the copy's name plus process id plus a hexadecimal tail. The process id
    // keeps two processes apart.
    const std::string partial = preMigrationPartialPathFor("/d/a.pre_migration.sqlite");
    EXPECT_TRUE(partial.starts_with("/d/a.pre_migration.sqlite.partial-" +
                                    std::to_string(::getpid()) + "-"));
    // Searching from behind the last dash looks at the tail alone; npos means no character outside
    // lowercase hexadecimal was found.
    EXPECT_EQ(partial.find_first_not_of("0123456789abcdef", partial.rfind('-') + 1),
              std::string::npos);
}

class PreMigrationCopyTest : public ::testing::Test {
  protected:
    // The members are initialized before this body runs, so `db` already exists. The row gives the
    // tests something to recognize in the copy.
    PreMigrationCopyTest() {
        runUntilComplete(db.customStatement(
            "INSERT INTO rivers (name, created_at, updated_at) VALUES ('Kept', 1, 1)"));
    }
    // Runs before any member is destroyed, so the database is closed while its folder still
    // exists.
    ~PreMigrationCopyTest() override { runUntilComplete(db.close()); }

    // Blocks until the attempt has ended, so hooks may capture a test's local variables by
    // reference. Failures come out of this call as exceptions.
    std::optional<std::string> copy(PreMigrationCopyHooks hooks = {}) {
        return runUntilComplete(db.run(
            [hooks = std::move(hooks)](Session& s) { return makePreMigrationCopy(s, hooks); }));
    }
    std::vector<std::string> folderEntries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no defined order, so the names are sorted to be comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The paths and the database below are built from this folder, so it has to stay first.
    testing::TempDir dir;
    fs::path path = dir / "kestrova_db.sqlite";
    fs::path copyPath = dir / "kestrova_db.pre_migration.sqlite";
    AppDatabase db{path.string()};
};

TEST_F(PreMigrationCopyTest, WritesACompleteCopyBesideTheDatabase) {
    EXPECT_EQ(copy(), copyPath.string());
    EXPECT_EQ(testing::RawDb(copyPath).text("SELECT name FROM rivers"), "Kept");
    // A finished attempt leaves no working file behind, only the published name.
    for (const std::string& name : folderEntries()) {
        EXPECT_EQ(name.find(".partial-"), std::string::npos) << name;
    }
}

TEST_F(PreMigrationCopyTest, ReusesACopyAnEarlierAttemptLeft) {
    // The temporary stream is destroyed at the end of the statement, so the text is on disk before
    // the attempt starts. It is no database, which shows that an existing copy is taken over as it
    // is.
    std::ofstream(copyPath) << "earlier";
    bool vacuumed = false;
    EXPECT_EQ(copy({.afterVacuum = [&](const std::string&) { vacuumed = true; }}),
              copyPath.string());
    // The hook runs after VACUUM INTO, so an untouched flag means no new copy was begun.
    EXPECT_FALSE(vacuumed);
    std::ifstream in(copyPath);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
}

TEST_F(PreMigrationCopyTest, AnIncompleteCopyFailsAndIsDeleted) {
    std::string partial;
    try {
        copy({.afterVacuum = [&](const std::string& p) {
            partial = p;
            // Ten bytes are fewer than the header every SQLite file starts with, so the file can't
            // pass as complete.
            fs::resize_file(p, 10);
        }});
        FAIL() << "expected a copy failure";
    } catch (const DatabaseUpgradeFailure& failure) {
        EXPECT_EQ(failure.kind(), DatabaseUpgradeFailure::Kind::databaseCopyFailed);
        EXPECT_EQ(describeError(failure.cause()), partial + " is not a complete SQLite database");
    }
    EXPECT_FALSE(fs::exists(partial));
    // Nothing may stay under the final name either, because the next attempt would reuse whatever
    // it finds there.
    EXPECT_FALSE(fs::exists(copyPath));
}

TEST_F(PreMigrationCopyTest, OfTwoRacingAttemptsOnePublishesAndTheOtherReusesIt) {
    // While this attempt sits between its VACUUM INTO and publishing, a second connection to the
    // same file runs a whole attempt of its own.
    std::optional<std::string> other;
    std::string ours;
    const auto result = copy({.afterVacuum = [&](const std::string& partial) {
        ours = partial;
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        Session second{SqliteConnection(raw)};
        // This inner attempt has no hooks and runs to its end, so it publishes first. The outer
        // one then resumes, finds the name taken and returns the same path.
        other = makePreMigrationCopy(second);
    }});
    EXPECT_EQ(result, copyPath.string());
    EXPECT_EQ(other, copyPath.string());
    // The loser has to remove its own working file, since the winner knows nothing of that name.
    EXPECT_FALSE(fs::exists(ours));
    std::vector<std::string> copies = folderEntries();
    // Drops the database and its side files from the list, leaving the copy and any partial file
    // that might have been forgotten.
    std::erase_if(
        copies, [](const std::string& n) { return n.find("pre_migration") == std::string::npos; });
    EXPECT_EQ(copies, (std::vector<std::string>{"kestrova_db.pre_migration.sqlite"}));
}

TEST(PreMigrationCopyInMemory, HasNothingToCopy) {
    AppDatabase db{":memory:"};
    // An in-memory database has no file to put a copy beside, so the answer is an empty optional
    // and not a failure.
    EXPECT_EQ(runUntilComplete(db.run([](Session& s) { return makePreMigrationCopy(s); })),
              std::nullopt);
    runUntilComplete(db.close());
}

TEST(PreMigrationCopySweep, DeletesTheCopyAndItsLeftoversOnly) {
    testing::TempDir dir;
    for (const char* name :
         {"kestrova_db.sqlite", "kestrova_db.sqlite-wal", "kestrova_db.pre_migration.sqlite",
          "kestrova_db.pre_migration.sqlite.partial-123-9f3a",
          "kestrova_db.pre_migration.sqlite.retain", "other.pre_migration.sqlite"}) {
        std::ofstream(dir / name) << "x";
    }
    // A folder whose name fits the partial pattern must survive: the sweep removes files only.
    fs::create_directory(dir / "kestrova_db.pre_migration.sqlite.partial-1-a");
    // Takes the path of the database, not of the copy. The copy, its partial file and its
    // ".retain" file go; the copy of "other" stays because its stem differs.
    deletePreMigrationCopies((dir / "kestrova_db.sqlite").string());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"kestrova_db.pre_migration.sqlite.partial-1-a",
                                              "kestrova_db.sqlite", "kestrova_db.sqlite-wal",
                                              "other.pre_migration.sqlite"}));
    // A folder that does not exist is nothing to sweep.
    EXPECT_NO_THROW(deletePreMigrationCopies((dir / "missing" / "a.sqlite").string()));
}

}  // namespace
}  // namespace kestrova::db
