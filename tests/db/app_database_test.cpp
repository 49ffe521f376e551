// AppDatabase's file and connection: where the file goes (and the one-time legacy move), the
// open protocol around user_version, the connection settings with their failure rule, the
// process-wide temporary folder, the table registry and the UUID generator.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "core/log/debug_log.h"
#include "core/platform/app_directories.h"
#include "core/platform/file_system_error.h"
#include "db/app_database.h"
#include "db/db_test_support.h"
#include "db/legacy_database_move.h"

namespace kestrova::db {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// AppDatabase's asynchronous calls are driven from plain test code by running each task to its end
// here, which also rethrows the task's exception in the test. Opening is lazy, so the first
// statement triggers the folder lookup, the legacy move, the version check and the settings;
// folders, callbacks and prepared files must therefore be in place before it. Environment and
// folder overrides point at a temporary directory and are undone by their destructors. Where a
// test looks at a file from outside, it uses a separate plain SQLite connection.
template <typename T>
T blockOn(Task<T> task) {
    return runUntilComplete(std::move(task));
}

std::string textPragma(AppDatabase& db, const std::string& name) {
    return blockOn(db.customSelect("PRAGMA " + name)).at(0).read<std::string>(name);
}

void writeFile(const fs::path& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the function returns. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// Runs SQL on a file with a plain connection of its own.
void rawSql(const fs::path& file, const std::string& sql) {
    sqlite3* raw = nullptr;
    // A failed ASSERT leaves this helper only; the calling test is marked as failed but goes on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    // Takes over the handle, so the file is closed on return, also when the next ASSERT leaves
    // early.
    SqliteConnection connection(raw);
    ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
}

// The debug lines written while it lives (release builds write none).
class CapturedLog {
  public:
    // Installing the sink returns the former one, which is kept for the destructor.
    CapturedLog()
        : previous_(setDebugLogSink([this](const DebugLogEntry& entry) {
              // Lines may be logged on another thread while a test reads them, so both sides take
              // the lock.
              std::lock_guard lock(mutex_);
              lines_.push_back(formatDebugLogEntry(entry));
          })) {}
    // The sink captures this object, so it must be replaced before the members it writes to are
    // destroyed.
    ~CapturedLog() { setDebugLogSink(std::move(previous_)); }
    // Returns copies in the order they were logged; the legacy move test relies on that order.
    std::vector<std::string> containing(const std::string& text) {
        std::lock_guard lock(mutex_);
        std::vector<std::string> found;
        for (const std::string& line : lines_) {
            if (line.find(text) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    // Declared last so that it is initialised last: its initialiser installs the sink, and a line
    // logged at that moment already needs the mutex and the vector.
    DebugLogSink previous_;
};

// Sets an environment variable for one scope and then restores it, telling a variable that was
// unset from one that was set to an empty text.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // The old value is copied before setenv runs, because the pointer from getenv may not
            // stay valid after it.
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // Just the pointer is kept, so the name must outlive the object; a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(AppDatabaseOpen, FreshDataHomeGetsTheFileWithTheCurrentSchemaAndSettings) {
    TempDir dir;
    // Nothing has created the "data" folder yet, so the open has to make the whole path. The
    // support folder in the next line is left empty, which makes the lookup fall back to this
    // variable.
    const ScopedEnv dataHome("XDG_DATA_HOME", (dir / "data").string());
    const ScopedAppDirectories folders({std::nullopt, dir / "docs", dir / "tmp"});
    CapturedLog log;
    AppDatabase db;
    EXPECT_TRUE(db.openedPath().empty());  // lazy: nothing opens before the first statement
    EXPECT_EQ(blockOn(db.pragma("user_version")), 93);
    EXPECT_EQ(db.openedPath(), (dir / "data" / "app.kestrova" / "kestrova_db.sqlite").string());
    EXPECT_TRUE(fs::exists(dir / "data" / "app.kestrova" / "kestrova_db.sqlite"));
    EXPECT_EQ(textPragma(db, "journal_mode"), "wal");
    struct Expected {
        const char* pragma;
        std::int64_t value;
    };
    // The values are read back as SQLite reports them: synchronous 1 is NORMAL and temp_store 2 is
    // MEMORY. A negative cache_size counts KiB, so -32768 is 32 MiB, and mmap_size is 128 * 1024 *
    // 1024 bytes.
    for (const Expected e : {Expected{"synchronous", 1}, Expected{"wal_autocheckpoint", 1000},
                             Expected{"cache_size", -32768}, Expected{"mmap_size", 134217728},
                             Expected{"temp_store", 2}, Expected{"busy_timeout", 10000},
                             Expected{"recursive_triggers", 1}, Expected{"foreign_keys", 0}}) {
        EXPECT_EQ(blockOn(db.pragma(e.pragma)), e.value) << e.pragma;
    }
    // The default creation made every generated table.
    const auto tables = blockOn(db.customSelect(
        "SELECT COUNT(*) AS c FROM sqlite_master WHERE type = 'table' AND name = 'thoughts'"));
    EXPECT_EQ(tables.at(0).read<std::int64_t>("c"), 1);
    EXPECT_TRUE(db.hasMainFile());
    if (debugLogEnabled()) {
        EXPECT_EQ(log.containing("New database created at schema 93").size(), 1U);
    }
    EXPECT_NE(sqlite3_temp_directory, nullptr);
    // The address is kept, not the text: setting the folder again would put a new allocation here
    // even if the path were equal.
    const char* tempDirectory = sqlite3_temp_directory;
    blockOn(db.close());

    // A second database does not set SQLite's temporary folder again.
    AppDatabase again;
    EXPECT_EQ(blockOn(again.pragma("user_version")), 93);
    EXPECT_EQ(sqlite3_temp_directory, tempDirectory);
    blockOn(again.close());
}

TEST(AppDatabaseOpen, CreationAndUpgradeCallbacksAndTheStoredVersion) {
    TempDir dir;
    const fs::path file = dir / "db.sqlite";
    {
        AppDatabase db(file.string());
        int attempts = 0;
        // The first run throws and the second creates the table. The failed run must leave the
        // version unset, or the next statement would skip creation.
        db.setCreationCallback([&](Session& s) {
            if (++attempts == 1) {
                throw std::runtime_error("creation failed");
            }
            s.execute("CREATE TABLE marker (x INTEGER)");
        });
        db.setUpgradeCallback([](Session&, int, int) { FAIL() << "no upgrade for a new file"; });
        // A failed creation fails the statement and leaves the version; the next one retries.
        EXPECT_THROW(blockOn(db.pragma("user_version")), std::runtime_error);
        EXPECT_EQ(blockOn(db.pragma("user_version")), 93);
        EXPECT_EQ(attempts, 2);
        blockOn(db.close());
    }
    // Puts a version above the current 93 into the file while no AppDatabase has it open.
    rawSql(file, "PRAGMA user_version = 95;");
    {
        AppDatabase db(file.string());
        std::vector<std::pair<int, int>> upgrades;
        db.setCreationCallback([](Session&) { FAIL() << "no creation for a stored version"; });
        db.setUpgradeCallback([&](Session&, int from, int to) { upgrades.emplace_back(from, to); });
        EXPECT_EQ(blockOn(db.pragma("user_version")), 93);
        // The upgrade callback also runs when the stored version is the higher one: it gets 95 and
        // 93, and 93 is then stored.
        EXPECT_EQ(upgrades, (std::vector<std::pair<int, int>>{{95, 93}}));
        blockOn(db.close());
    }
}

TEST(AppDatabaseOpen, AFailingSettingSkipsTheRestButTheDatabaseOpens) {
    TempDir dir;
    CapturedLog log;
    AppDatabase db(
        (dir / "db.sqlite").string(),
        {.connectionPragmas = {"PRAGMA journal_mode=WAL junk;", "PRAGMA cache_size=-32768;"}});
    EXPECT_EQ(blockOn(db.pragma("user_version")), 93);
    EXPECT_NE(blockOn(db.pragma("cache_size")), -32768);
    // This list replaces the default settings, so no busy timeout is set and SQLite's 0 remains.
    EXPECT_EQ(blockOn(db.pragma("busy_timeout")), 0);
    EXPECT_EQ(textPragma(db, "journal_mode"), "delete");
    // On although the list does not name it: this setting is applied apart from the list and does
    // not depend on the list's success.
    EXPECT_EQ(blockOn(db.pragma("recursive_triggers")), 1);
    if (debugLogEnabled()) {
        EXPECT_EQ(log.containing("Unable to set WAL/synchronous pragmas: ").size(), 1U);
        EXPECT_TRUE(log.containing("busy_timeout").empty());
    }
    blockOn(db.close());
}

TEST(AppDatabaseOpen, PragmaNamesAreCheckedBeforeTheyReachSql) {
    AppDatabase db(":memory:");
    EXPECT_FALSE(db.hasMainFile());
    EXPECT_EQ(blockOn(db.pragma("main.user_version")), 93);
    // In turn: an empty name, a second statement, an empty part, a leading digit and a trailing
    // dot.
    for (const char* bad : {"", "user_version; DROP TABLE thoughts", "a..b", "1abc", "x."}) {
        EXPECT_THROW(blockOn(db.pragma(bad)), std::invalid_argument) << bad;
    }
    blockOn(db.close());
}

class LegacyMove : public ::testing::Test {
  protected:
    fs::path docs() const { return dir / "docs"; }
    fs::path support() const { return dir / "support"; }
    void SetUp() override {
        fs::create_directories(docs());
        fs::create_directories(support());
    }
    // Must stay above the folders member, which is built from it. Destruction runs in reverse, so
    // the folder override ends before the directory goes.
    TempDir dir;
    ScopedAppDirectories folders{{dir / "support", dir / "docs", dir / "tmp"}};
};

TEST_F(LegacyMove, MovesTheWalFilesAndThenTheDatabaseWhichOpens) {
    // A WAL database whose newest row lives only in its -wal file.
    const fs::path staged = dir / "staged.sqlite";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(staged.c_str(), &raw), SQLITE_OK);
    // The connection stays open during the copy: closing the last one would fold the -wal file
    // into the database and delete it. Automatic checkpoints are off for the same reason.
    SqliteConnection open(raw);
    ASSERT_EQ(sqlite3_exec(raw,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                           "CREATE TABLE t (x); INSERT INTO t VALUES (42); "
                           "PRAGMA user_version=93;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::copy_file(staged.string() + suffix, docs() / (std::string(kDatabaseFileName) + suffix));
    }
    open.reset();

    CapturedLog log;
    AppDatabase db;
    const auto rows = blockOn(db.customSelect("SELECT x FROM t"));
    // The row is found only if the -wal file arrived together with the main file.
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].read<std::int64_t>("x"), 42);
    EXPECT_FALSE(fs::exists(docs() / kDatabaseFileName));
    EXPECT_FALSE(fs::exists(docs() / "kestrova_db.sqlite-wal"));
    EXPECT_TRUE(fs::exists(support() / kDatabaseFileName));
    if (debugLogEnabled()) {  // "-wal" first, the main file last
        const auto moved = log.containing("Moved ");
        ASSERT_EQ(moved.size(), 3U);
        EXPECT_NE(moved[0].find("kestrova_db.sqlite-wal"), std::string::npos);
        EXPECT_NE(moved[1].find("kestrova_db.sqlite-shm"), std::string::npos);
        std::string last = moved[2];
        // A log line may end in a newline, which would defeat the ends_with check below.
        while (!last.empty() && last.back() == '\n')
            last.pop_back();
        EXPECT_TRUE(last.ends_with("/kestrova_db.sqlite")) << last;
    }
    blockOn(db.close());
}

TEST_F(LegacyMove, BothPresentLeavesTheLegacyFilesAlone) {
    // This text is no SQLite file, so moving it over the current database would make the query
    // below fail.
    writeFile(docs() / kDatabaseFileName, "legacy");
    writeFile(docs() / "kestrova_db.sqlite-wal", "legacy wal");
    rawSql(support() / kDatabaseFileName, "CREATE TABLE current_one (x); PRAGMA user_version=93;");
    AppDatabase db;
    EXPECT_EQ(blockOn(db.customSelect("SELECT * FROM current_one")).size(), 0U);
    EXPECT_TRUE(fs::exists(docs() / kDatabaseFileName));
    EXPECT_TRUE(fs::exists(docs() / "kestrova_db.sqlite-wal"));
    blockOn(db.close());
}

TEST_F(LegacyMove, AFailedMoveStopsBeforeTheMainFileAndFailsTheOpen) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        writeFile(docs() / (std::string(kDatabaseFileName) + suffix), suffix);
    }
    // A non-empty folder where "-shm" should go makes its rename fail.
    fs::create_directories(support() / "kestrova_db.sqlite-shm" / "occupied");
    // "-wal" is moved, "-shm" fails on the occupied folder, and the main file is not tried. Were
    // the main file moved first, a retry would find no legacy database and leave its companions
    // behind.
    EXPECT_THROW(moveLegacyDatabaseFile(support()), FileSystemError);
    EXPECT_TRUE(fs::exists(support() / "kestrova_db.sqlite-wal"));  // "-wal" went first
    EXPECT_FALSE(fs::exists(docs() / "kestrova_db.sqlite-wal"));
    EXPECT_TRUE(fs::exists(docs() / "kestrova_db.sqlite-shm"));
    EXPECT_TRUE(fs::exists(docs() / kDatabaseFileName));  // the main file stays for a retry
    EXPECT_FALSE(fs::exists(support() / kDatabaseFileName));

    AppDatabase db;
    // The obstacle is still there, so the open meets the same error and does not start an empty
    // database beside the legacy one.
    EXPECT_THROW(blockOn(db.customSelect("SELECT 1")), FileSystemError);
    blockOn(db.close());
}

TEST_F(LegacyMove, SameFolderOrNoLegacyFileMovesNothing) {
    writeFile(docs() / kDatabaseFileName, "x");
    // With the legacy folder as its own target, the file must stay where it is.
    EXPECT_NO_THROW(moveLegacyDatabaseFile(docs()));
    EXPECT_TRUE(fs::exists(docs() / kDatabaseFileName));
    fs::remove(docs() / kDatabaseFileName);
    EXPECT_NO_THROW(moveLegacyDatabaseFile(support()));
    EXPECT_TRUE(fs::is_empty(support()));
}

TEST(MoveFile, CopiesAcrossFileSystemsWhenRenameCannot) {
    TempDir dir;
    // /dev/shm is a tmpfs on Linux; when it is the same file system as the temp folder the
    // rename path is taken instead, and the result must be the same.
    const fs::path shm = "/dev/shm";
    if (!fs::is_directory(shm)) {
        GTEST_SKIP() << "no /dev/shm";
    }
    const fs::path source = dir / "a.bin";
    // /dev/shm is shared by all processes, so the process id keeps parallel runs apart.
    const fs::path target = shm / ("kestrova-move-" + std::to_string(::getpid()));
    writeFile(source, std::string(200'000, 'x'));
    moveFile(source, target);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(fs::file_size(target), 200'000U);
    // The target lies outside the temporary directory, so it has to be removed by hand.
    fs::remove(target);
}

TEST(AppDatabaseTables, RegistryOrderAndOneDescriptorPerDatabase) {
    AppDatabase first(":memory:");
    AppDatabase second(":memory:");
    const auto& tables = first.schemaTables();
    ASSERT_FALSE(tables.empty());
    std::size_t next = 0;
    for (const TableInfo* table : tables) {
        // Walks both lists in step. Names without a descriptor are skipped, but the position does
        // not go back, so a table listed too early in the names runs it to the end. With names A,
        // B, C the tables A, C stop at 0 and 2, while C, A reach 3 and fail.
        while (next < kSchemaTableNames.size() && kSchemaTableNames[next] != table->sqlName()) {
            ++next;
        }
        ASSERT_LT(next, kSchemaTableNames.size()) << table->sqlName() << " out of order";
        EXPECT_EQ(table->database(), &first);
    }
    EXPECT_EQ(&first.thoughts(), &first.thoughts());
    EXPECT_NE(&first.thoughts(), &second.thoughts());
    EXPECT_EQ(AppDatabase::schemaVersion, 93);
    EXPECT_FALSE(first.queryPlannerOptimized());
}

TEST(AppDatabaseUuid, VersionFourInCanonicalForm) {
    const std::string a = AppDatabase::generateUuid();
    ASSERT_EQ(a.size(), 36U);
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ(a[i], '-');
        } else {
            // The cast is needed because isxdigit is undefined for negative char values. Letters
            // must be lower case.
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(a[i])) && !std::isupper(a[i]));
        }
    }
    // Position 14 is the version digit. Position 19 carries the variant, whose top two bits are
    // 10, which leaves 8, 9, a or b.
    EXPECT_EQ(a[14], '4');
    EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
    EXPECT_NE(a, AppDatabase::generateUuid());
}

}  // namespace
}  // namespace kestrova::db
