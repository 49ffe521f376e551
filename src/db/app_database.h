// AppDatabase: the app's one local SQLite database, "kestrova_db.sqlite" in the
// application-support folder (moved there once from the documents folder of older versions).
// The connection opens lazily, on the first statement, on the database's own worker thread:
// SQLite's temporary folder is set once per process, the creation callback runs for a new file
// (user_version 0) or the upgrade callback for another stored version, then the connection
// settings, and user_version becomes 92 only when all of that succeeded. It holds the 28 table
// descriptors (GeneratedTables: db.thoughts(), db.rivers(), ...), a version-4 UUID generator and
// the query-planner flag of the database upkeep.
//
// Our code never switches foreign_keys on: the declared references are announced to watchers,
// not enforced. Every open sets recursive_triggers on, so delete triggers also fire for rows
// that INSERT OR REPLACE removes.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "db/gen/tables.h"
#include "db/query/database.h"

struct sqlite3;

namespace kestrova::db {

// The connection settings run in order on every open ("PRAGMA journal_mode=WAL;" first).
std::vector<std::string> defaultConnectionPragmas();

struct AppDatabaseOptions {
    // The connection settings; the first failure skips the rest and the busy timeout. Tests
    // replace them to provoke that failure.
    std::vector<std::string> connectionPragmas = defaultConnectionPragmas();
    // Runs on the worker with the database file before SQLite opens it (the start-up
    // open's check of a write-ahead file left beside it).
    std::function<void(const std::string& mainFile)> beforeSqliteOpen{};
};

class AppDatabase : public Database, public GeneratedTables {
  public:
    static constexpr int schemaVersion = 93;

    using CreationCallback = std::function<void(Session&)>;
    using UpgradeCallback = std::function<void(Session&, int from, int to)>;

    using Options = AppDatabaseOptions;

    // The default connection: the app's file in the application-support folder.
    AppDatabase() : AppDatabase(Options{}) {}
    explicit AppDatabase(Options options);
    // A connection to `path`, or ":memory:" for a private in-memory database (tests, tools).
    // No folder is resolved and nothing moves.
    explicit AppDatabase(std::string path, Options options = {});
    ~AppDatabase() override;

    // The callbacks of the open protocol; set them before the first statement. The default
    // creation makes the generated tables in registry order; the default upgrade does nothing.
    void setCreationCallback(CreationCallback callback);
    void setUpgradeCallback(UpgradeCallback callback);
    // Creates every generated table of `tables` in registry order.
    static void createGeneratedTables(Session& session, const GeneratedTables& tables);

    // "PRAGMA <name>" read as an integer. `name` must be a pragma name (letters, digits, "_",
    // optionally "schema."): it is written into the SQL.
    Task<std::int64_t> pragma(std::string name);

    // A new random version-4 UUID in its 36-character lower-case form.
    static std::string generateUuid();

    // Set once the periodic query-planner optimisation ran on this instance.
    bool queryPlannerOptimized() const noexcept { return queryPlannerOptimized_; }
    void setQueryPlannerOptimized(bool value) noexcept { queryPlannerOptimized_ = value; }

    // False for an in-memory database, which has no file to copy.
    bool hasMainFile() const noexcept { return hasMainFile_; }

    // Makes the statement running on the worker, if any, give up (sqlite3_interrupt), so a
    // stuck write releases its lock before the connection is closed. Main thread only; nothing
    // happens before the connection has opened or once close() was asked for.
    void interruptRunningStatement() noexcept;

  private:
    AppDatabase(std::function<std::string()> resolvePath, bool hasMainFile, Options options);

    static std::filesystem::path resolveDatabaseDirectory();
    void onCreate(Session& session);
    void onUpgrade(Session& session, int from, int to);
    void beforeOpen(Session& session, const OpeningDetails& details);

    Options options_;
    bool hasMainFile_;
    bool queryPlannerOptimized_ = false;
    // The open connection's handle, written on the worker when it opens.
    std::atomic<sqlite3*> openHandle_{nullptr};
    std::mutex callbacksMutex_;
    CreationCallback creationCallback_;
    UpgradeCallback upgradeCallback_;
};

}  // namespace kestrova::db
