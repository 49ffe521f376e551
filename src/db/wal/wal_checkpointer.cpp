#include "db/wal/wal_checkpointer.h"

#include <sqlite3.h>

#include "core/log/debug_log.h"

namespace kestrova::db {
namespace {

sqlite3* openForCheckpoints(const std::string& path) {
    sqlite3* raw = nullptr;
    // No CREATE: the app's connection made the file; a missing file is not ours to make.
    const int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        debugLog("WAL checkpointer could not open the database", "DB",
                 raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        sqlite3_close_v2(raw);
        return nullptr;
    }
    // The flushes of the app's own checkpoints; no map, so the file's pages never become this
    // process's resident memory through this connection; the schema read opens the log.
    sqlite3_exec(raw,
                 "PRAGMA busy_timeout=2000; PRAGMA synchronous=NORMAL; PRAGMA mmap_size=0; "
                 "PRAGMA cache_size=-256; SELECT COUNT(*) FROM sqlite_master;",
                 nullptr, nullptr, nullptr);
    return raw;
}

}  // namespace

WalCheckpointer::WalCheckpointer(std::string path)
    : path_(std::move(path)), thread_([this](std::stop_token stop) { work(stop); }) {}

WalCheckpointer::~WalCheckpointer() {
    thread_.request_stop();
    wake_.notify_one();
}

void WalCheckpointer::request() {
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
    }
    wake_.notify_one();
}

Task<void> WalCheckpointer::finish() {
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
        finishing_ = true;
    }
    wake_.notify_one();
    auto ending = done_.future();
    co_await std::move(ending);
    if (thread_.joinable()) {
        thread_.join();  // the thread has left its loop; this only reaps it
    }
}

std::int64_t WalCheckpointer::completedCheckpoints() const {
    std::lock_guard lock(mutex_);
    return completed_;
}

bool WalCheckpointer::checkpoint(sqlite3*& connection) {
    if (connection == nullptr) {
        connection = openForCheckpoints(path_);
        if (connection == nullptr) {
            return false;
        }
    }
    int logFrames = 0;
    int copiedFrames = 0;
    const int rc = sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                             &logFrames, &copiedFrames);
    if (rc != SQLITE_OK) {
        // Busy or failed: the frames wait in the log for the next checkpoint, here or the app's.
        debugLog("WAL checkpoint did not run", "DB", sqlite3_errmsg(connection));
        return false;
    }
    return logFrames >= 0 && copiedFrames == logFrames;
}

void WalCheckpointer::work(const std::stop_token& stop) {
    sqlite3* connection = nullptr;
    for (;;) {
        bool last = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [&] { return requested_ || finishing_; });
            if (stop.stop_requested() && !finishing_) {
                break;
            }
            requested_ = false;
            last = finishing_;
        }
        const bool complete = checkpoint(connection);
        {
            std::lock_guard lock(mutex_);
            completed_ += complete ? 1 : 0;
            if (last && !requested_) {
                break;
            }
        }
    }
    sqlite3_close_v2(connection);
    bool finishing = false;
    {
        std::lock_guard lock(mutex_);
        finishing = finishing_;
    }
    if (finishing) {
        done_.complete();
    }
}

}  // namespace kestrova::db
