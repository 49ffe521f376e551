#include "db/query/connection.h"

#include <set>

#include "core/async/main_loop.h"
#include "core/platform/error_hooks.h"
#include "db/query/errors.h"
#include "db/query/stream_query_store.h"

namespace kestrova::db::detail {
namespace {

// How often (in steps of a statement's program) a running job is asked whether it was ended.
constexpr int kStepsPerInterruptCheck = 100;

// Every connection alive in the process, for the wait at exit. Never destroyed: connections
// may outlive the static objects of the process.
std::mutex& liveMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::set<ConnectionCore*>& liveConnections() {
    static auto* live = new std::set<ConnectionCore*>;
    return *live;
}

}  // namespace

ConnectionCore::ConnectionCore(ConnectionOptions options, std::weak_ptr<StreamQueryStore> store)
    : options_(std::move(options)), store_(std::move(store)) {
    thread_ = std::jthread([this](std::stop_token stop) { work(stop); });
    std::lock_guard lock(liveMutex());
    liveConnections().insert(this);
}

ConnectionCore::~ConnectionCore() {
    {
        std::lock_guard lock(liveMutex());
        liveConnections().erase(this);
    }
    shutdown();
}

bool ConnectionCore::waitForAllIdle(std::chrono::steady_clock::time_point deadline) {
    std::lock_guard registry(liveMutex());
    bool idle = true;
    for (ConnectionCore* core : liveConnections()) {
        std::unique_lock lock(core->mutex_);
        idle = core->idle_.wait_until(lock, deadline, [core] {
            return core->jobs_.empty() && !core->running_;
        }) && idle;
    }
    return idle;
}

void ConnectionCore::endDerivedWork() noexcept {
    std::lock_guard lock(mutex_);
    derivedEndedBefore_ = nextNumber_;
    if (running_ && runningDerived_) {
        interrupting_.store(true, std::memory_order_relaxed);
        // The statement running now stops at once; the progress handler stops the later ones.
        // The handle cannot close meanwhile: the worker clears it under this lock first.
        if (openHandle_ != nullptr) {
            sqlite3_interrupt(openHandle_);
        }
    }
}

void ConnectionCore::endDerivedWorkOfAll() noexcept {
    std::lock_guard registry(liveMutex());
    for (ConnectionCore* core : liveConnections()) {
        core->endDerivedWork();
    }
}

bool ConnectionCore::closeAllForExit(std::chrono::steady_clock::time_point deadline) noexcept {
    std::lock_guard registry(liveMutex());
    for (ConnectionCore* core : liveConnections()) {
        core->endDerivedWork();
        {
            std::lock_guard lock(core->mutex_);
            core->closing_ = true;
        }
        core->wake_.notify_one();
    }
    bool ended = true;
    for (ConnectionCore* core : liveConnections()) {
        bool finished = false;
        {
            std::unique_lock lock(core->mutex_);
            finished = core->idle_.wait_until(lock, deadline, [core] { return core->finished_; });
        }
        if (finished) {
            if (core->thread_.joinable()) {  // not when its database was shut down already
                core->thread_.join();
            }
        } else {
            // A worker stuck in a kept job (a disk that no longer answers) is not waited for
            // any longer: the process exits with it still inside its statement. SQLite's
            // journal keeps the file whole (that transaction is rolled back on the next open),
            // but the worker may then touch objects the process's exit destroys.
            ended = false;
        }
    }
    return ended;
}

bool ConnectionCore::post(Job job, WorkKind kind) {
    {
        std::lock_guard lock(mutex_);
        if (closing_) {
            return false;
        }
        jobs_.push_back({std::move(job), kind, nextNumber_++});
    }
    wake_.notify_one();
    return true;
}

bool ConnectionCore::postFinal(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (closing_) {
            return false;
        }
        jobs_.push_back({std::move(job), WorkKind::kept, nextNumber_++});
        closing_ = true;
    }
    wake_.notify_one();
    return true;
}

void ConnectionCore::shutdown() noexcept {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ConnectionCore::setReferences(std::vector<TableReference> references) {
    std::lock_guard lock(mutex_);
    references_ = std::move(references);
}

std::string ConnectionCore::path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

void ConnectionCore::work(std::stop_token stop) {
    for (;;) {
        QueuedJob next;
        {
            std::unique_lock lock(mutex_);
            // Queued jobs still run after a close was asked for: callers wait for them.
            wake_.wait(lock, stop, [&] { return !jobs_.empty() || closing_; });
            if (jobs_.empty()) {
                break;
            }
            next = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = true;
            runningDerived_ = next.kind == WorkKind::derived;
            if (runningDerived_ && next.number < derivedEndedBefore_) {
                interrupting_.store(true, std::memory_order_relaxed);
            }
        }
        runOne(next);
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        idle_.notify_all();
    }
    closeSession();
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    idle_.notify_all();
}

void ConnectionCore::runOne(QueuedJob& next) {
    try {
        next.job(*this);
    } catch (...) {
        // Jobs report their own failures to their callers; this is a last resort that keeps
        // the worker (and every statement queued behind) alive.
        reportUncaughtError(std::current_exception(), "database worker");
    }
    next.job = {};
    bool interrupted = false;
    {
        std::lock_guard lock(mutex_);
        runningDerived_ = false;
        interrupted = interrupting_.exchange(false, std::memory_order_relaxed);
    }
    // An interrupted ROLLBACK can leave SQLite inside the job's transaction; the next job must
    // not run inside it.
    if (interrupted && session_ && sqlite3_get_autocommit(session_->handle()) == 0) {
        try {
            session_->execute("ROLLBACK");
        } catch (...) {
            reportUncaughtError(std::current_exception(), "database worker");
        }
    }
}

int ConnectionCore::stopWhenInterrupting(void* core) noexcept {
    return static_cast<ConnectionCore*>(core)->interrupting_.load(std::memory_order_relaxed) ? 1
                                                                                             : 0;
}

Session& ConnectionCore::session() {
    if (interrupting_.load(std::memory_order_relaxed)) {
        // Ended before it started (or while it ran): it leaves the database alone.
        throw DatabaseClosedError();
    }
    if (!session_) {
        open();
    }
    return *session_;
}

void ConnectionCore::open() {
    const std::string path = options_.resolvePath ? options_.resolvePath() : ":memory:";
    if (options_.beforeSqliteOpen) {
        options_.beforeSqliteOpen(path);
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(
        path.c_str(), &raw,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
        nullptr);
    SqliteConnection connection(raw);
    if (rc != SQLITE_OK) {
        throw SqliteException::fromHandle(connection.get(), rc, "open " + path);
    }
    auto session = std::make_unique<Session>(std::move(connection));
    const int stored = static_cast<int>(session->pragmaInteger("user_version"));
    const int target = options_.schemaVersion;
    if (stored == 0 && target != 0) {
        if (options_.onCreate) {
            options_.onCreate(*session);
        }
    } else if (stored != target && options_.onUpgrade) {
        options_.onUpgrade(*session, stored, target);
    }
    if (options_.beforeOpen) {
        options_.beforeOpen(*session, OpeningDetails{stored, target});
    }
    if (stored != target) {
        session->execute("PRAGMA user_version = " + std::to_string(target) + ";");
    }
    // What creation and upgrade wrote is the new schema, not news for watchers.
    (void)session->takeCommittedUpdates();
    // Only from here: creation and upgrades are never cut short. SQLite asks every hundred steps
    // of a statement's program (a test that costs nothing measurable), so an ended job stops in
    // its next statement that does real work; a tiny one (a ROLLBACK) still runs.
    sqlite3_progress_handler(session->handle(), kStepsPerInterruptCheck,
                             &ConnectionCore::stopWhenInterrupting, this);
    {
        std::lock_guard lock(mutex_);
        path_ = path;
        openHandle_ = session->handle();
    }
    session_ = std::move(session);
}

void ConnectionCore::closeSession() noexcept {
    {
        std::lock_guard lock(mutex_);
        openHandle_ = nullptr;
    }
    session_.reset();
}

void ConnectionCore::flushUpdates() {
    if (!session_ || session_->inTransaction()) {
        return;
    }
    std::vector<TableUpdate> updates = session_->takeCommittedUpdates();
    if (updates.empty()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        updates = propagateUpdates(updates, references_);
    }
    runOnMain([store = store_, updates = std::move(updates)] {
        if (const auto live = store.lock()) {
            live->handleUpdates(updates);
        }
    });
}

}  // namespace kestrova::db::detail
