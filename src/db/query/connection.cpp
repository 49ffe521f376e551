#include "db/query/connection.h"

#include <set>

#include "core/async/main_loop.h"
#include "core/platform/error_hooks.h"
#include "db/query/stream_query_store.h"

namespace kestrova::db::detail {
namespace {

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

bool ConnectionCore::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (closing_) {
            return false;
        }
        jobs_.push_back(std::move(job));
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
        jobs_.push_back(std::move(job));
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
        Job job;
        {
            std::unique_lock lock(mutex_);
            // Queued jobs still run after a close was asked for: callers wait for them.
            wake_.wait(lock, stop, [&] { return !jobs_.empty() || closing_; });
            if (jobs_.empty()) {
                break;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = true;
        }
        try {
            job(*this);
        } catch (...) {
            // Jobs report their own failures to their callers; this is a last resort that keeps
            // the worker (and every statement queued behind) alive.
            reportUncaughtError(std::current_exception(), "database worker");
        }
        job = {};
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        idle_.notify_all();
    }
    closeSession();
}

Session& ConnectionCore::session() {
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
    {
        std::lock_guard lock(mutex_);
        path_ = path;
    }
    session_ = std::move(session);
}

void ConnectionCore::closeSession() noexcept {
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
