// The fixture profile goes into the folder it is given and nowhere else: not into the user's
// own profile when XDG_DATA_HOME is relative, unset or names another folder, and it never takes
// a database found in the documents folder.
#include "home_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "core/async/run_until_complete.h"
#include "core/platform/app_directories.h"
#include "db/app_database.h"
#include "db/legacy_database_move.h"
#include "support/temp_dir.h"

namespace kestrova::fixtures {
namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one scope.
class ScopedEnv {
  public:
    // An empty optional removes the variable, which is not the same as setting it to an empty
    // string.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // The old value is copied into a string before the change, because setenv and unsetenv
            // may invalidate the pointer that getenv returned.
            previous_ = old;
        }
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    // A variable that was not set before is removed again instead of being left empty.
    ~ScopedEnv() { previous_ ? setenv(name_, previous_->c_str(), 1) : unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // The name is borrowed and read again in the destructor, so it must outlive the object. The
    // callers here pass string literals.
    const char* name_;
    std::optional<std::string> previous_;
};

// The working folder belongs to the whole process. The old one is read before the change, and the
// new one must already exist, since current_path throws otherwise.
class ScopedWorkingFolder {
  public:
    explicit ScopedWorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~ScopedWorkingFolder() { fs::current_path(previous_); }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

  private:
    fs::path previous_;
};

// A missing file gives an empty string and no error, so a file that was moved away shows up as a
// text mismatch.
std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The query must name its result n and return at least one row, because front() on an empty result
// is undefined. A plain count(*) gives exactly one row, even for an empty table.
std::int64_t count(db::AppDatabase& database, const std::string& sql) {
    const auto rows = runUntilComplete(database.customSelect(sql));
    return rows.front().read<std::int64_t>("n");
}

TEST(HomeFixtureProfile, WritesOnlyIntoTheGivenFolder) {
    struct Case {
        const char* name;
        std::optional<std::string> xdgDataHome;  // "@" stands for a folder of the test's own
    };
    const Case cases[] = {{"unset", std::nullopt}, {"relative", "profile"}, {"elsewhere", "@"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared first, so it is destroyed last: the working folder and the variables are
        // restored before the folders they point to are removed.
        testing::TempDir root;
        const fs::path home = root.path() / "home";
        const fs::path documents = root.path() / "documents";
        const fs::path work = root.path() / "work";
        const fs::path elsewhere = root.path() / "elsewhere";
        for (const auto& folder : {home, documents, work, elsewhere}) {
            fs::create_directories(folder);
        }
        // This is plain text under the database's file name. If the writer took it over or wrote
        // to it, the comparison further down would no longer match.
        std::ofstream(documents / db::kDatabaseFileName) << "the user's own database";
        // HOME points into the test's root, so a fallback to the default data folder would land
        // where it can be seen.
        const ScopedEnv homeVar("HOME", home.string());
        const ScopedEnv dataVar("XDG_DATA_HOME", c.xdgDataHome && *c.xdgDataHome == "@"
                                                     ? std::optional(elsewhere.string())
                                                     : c.xdgDataHome);
        const ScopedAppDirectories dirs({.applicationSupport = std::nullopt,
                                         .documents = documents,
                                         .temporary = std::nullopt});
        const ScopedWorkingFolder cwd(work);

        // The folder is given as a relative path, so it resolves against work, the current folder.
        // The returned path is expected to be absolute.
        const fs::path file =
            writeHomeFixtureProfile("profile", {.notes = 30, .folders = 4, .files = 12});

        EXPECT_EQ(file, work / "profile" / kApplicationId / db::kDatabaseFileName);
        EXPECT_TRUE(fs::exists(file));
        // With XDG_DATA_HOME unset or relative, the XDG rules fall back to .local/share under
        // HOME, so this folder would appear if the writer followed them.
        EXPECT_FALSE(fs::exists(home / ".local"));
        EXPECT_TRUE(fs::is_empty(elsewhere));
        EXPECT_EQ(readAll(documents / db::kDatabaseFileName), "the user's own database");

        db::AppDatabase written(file.string());
        EXPECT_EQ(count(written, "SELECT count(*) AS n FROM thoughts"), 30);
        EXPECT_EQ(count(written, "SELECT count(*) AS n FROM rivers"), 4);
        EXPECT_EQ(count(written, "SELECT count(*) AS n FROM media_assets"), 12);
        // Each local copy is a file of its own directly inside the profile's media folder.
        const auto paths = runUntilComplete(written.customSelect(
            "SELECT DISTINCT local_path AS p FROM media_assets WHERE local_path IS NOT NULL"));
        // With a single shared path the loop below would pass for just one file, so more than one
        // distinct path is required.
        EXPECT_GT(paths.size(), 1U);
        for (const auto& row : paths) {
            const fs::path copy = row.read<std::string>("p");
            // Comparing the parent exactly also rejects a copy in a subfolder, which a check of
            // the path's beginning would let through.
            EXPECT_EQ(copy.parent_path(), file.parent_path() / "media_assets");
            EXPECT_TRUE(fs::is_regular_file(copy)) << copy;
        }
        // The database is closed while its folder still exists, before root is removed at the end
        // of the round.
        runUntilComplete(written.close());
    }
}

}  // namespace
}  // namespace kestrova::fixtures
