// The connection behind a Database: one owned worker thread with a FIFO of jobs and the Session
// that lives on it. The connection opens lazily, on the first job, with the open protocol of
// ConnectionOptions (schema version, creation or upgrade callback, before-open callback, then
// the version written); a failed open fails that job and the next job tries again.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/async/unique_function.h"
#include "db/query/session.h"
#include "db/query/table_update.h"

namespace kestrova::db {

// What the open protocol tells the before-open callback.
struct OpeningDetails {
    int versionBefore = 0;  // the stored user_version; 0 for a new database
    int versionNow = 0;     // the schema version of this build
    bool wasCreated() const noexcept { return versionBefore == 0; }
};

struct ConnectionOptions {
    // The database file, found on the worker at the first open; ":memory:" for a private
    // in-memory database.
    std::function<std::string()> resolvePath{};
    // Runs on the worker with the resolved path, before SQLite opens it (each open attempt).
    std::function<void(const std::string& path)> beforeSqliteOpen{};
    int schemaVersion = 1;
    // user_version 0: the new database gets its schema.
    std::function<void(Session&)> onCreate{};
    // Any other stored version that differs from schemaVersion: (stored, schemaVersion).
    std::function<void(Session&, int from, int to)> onUpgrade{};
    // Every open, after creation or upgrade.
    std::function<void(Session&, const OpeningDetails&)> beforeOpen{};
};

// What a job is to the exit. Kept work (the user's saves and drafts, history entries, sync
// bookkeeping, and every read) always runs, in arrival order. Derived work rebuilds what the
// notes can rebuild (the retrieval index, recaps): at exit it is ended rather than waited for,
// and it is built again from the notes on a later start.
enum class WorkKind { kept, derived };

namespace detail {

class StreamQueryStore;

class ConnectionCore {
  public:
    using Job = UniqueFunction<void(ConnectionCore&)>;

    ConnectionCore(ConnectionOptions options, std::weak_ptr<StreamQueryStore> store);
    ~ConnectionCore();
    ConnectionCore(const ConnectionCore&) = delete;
    ConnectionCore& operator=(const ConnectionCore&) = delete;

    // Queues a job; false (and the job dropped) once the connection is closing.
    bool post(Job job, WorkKind kind = WorkKind::kept);
    // Queues the last job: later posts are refused, and the connection closes after it.
    bool postFinal(Job job);
    // Refuses further jobs, lets the queued ones run, closes SQLite and joins the thread.
    void shutdown() noexcept;
    // Blocks until every live connection has run what was queued so far, or `deadline` passes;
    // true when all of them went idle.
    static bool waitForAllIdle(std::chrono::steady_clock::time_point deadline);

    // Ends the derived work queued or running so far: a running derived job has its statements
    // interrupted (its transaction rolls back), a queued one fails with DatabaseClosedError
    // without touching the database when its turn comes. Kept work and later posts are not
    // affected.
    void endDerivedWork() noexcept;
    static void endDerivedWorkOfAll() noexcept;
    // For the process's exit: ends the derived work of every live connection, refuses later
    // posts, lets the kept work run and closes SQLite, then joins each worker that ended before
    // `deadline`; true when all did. A worker still inside a job at the deadline is left running.
    static bool closeAllForExit(std::chrono::steady_clock::time_point deadline) noexcept;

    void setReferences(std::vector<TableReference> references);

    // Worker thread only. The open session, opening it first when needed (throws on failure).
    Session& session();
    bool isOpen() const noexcept { return session_ != nullptr; }
    void closeSession() noexcept;
    // Worker thread only: hands the committed updates of the last job, with everything they
    // announce along the references, to the watchers on the main loop.
    void flushUpdates();
    // The file that was opened (empty before the first open; ":memory:" for memory).
    std::string path() const;

  private:
    struct QueuedJob {
        Job job;
        WorkKind kind = WorkKind::kept;
        std::uint64_t number = 0;
    };

    void work(std::stop_token stop);
    void open();
    void runOne(QueuedJob& next);
    static int stopWhenInterrupting(void* core) noexcept;

    ConnectionOptions options_;
    std::weak_ptr<StreamQueryStore> store_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<QueuedJob> jobs_;
    bool closing_ = false;
    bool running_ = false;
    bool finished_ = false;  // the worker left its loop and closed SQLite
    // Jobs are numbered as they are queued; derived jobs numbered below `derivedEndedBefore_`
    // are ended (endDerivedWork).
    std::uint64_t nextNumber_ = 0;
    std::uint64_t derivedEndedBefore_ = 0;
    bool runningDerived_ = false;
    // Set while the running job is ended: SQLite's progress handler then stops its statements.
    std::atomic<bool> interrupting_{false};
    // The open connection's handle, for sqlite3_interrupt from another thread (under mutex_).
    sqlite3* openHandle_ = nullptr;
    std::condition_variable_any idle_;
    std::vector<TableReference> references_;
    std::string path_;
    std::unique_ptr<Session> session_;  // worker thread only
    std::jthread thread_;               // last: stops before the rest goes
};

}  // namespace detail
}  // namespace kestrova::db
