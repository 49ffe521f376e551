// Checkpoints a database in WAL mode from a connection and a thread of its own. A long run of
// large commits on the app's connection (a first sync imports a page of notes per transaction)
// otherwise stops after each commit to copy the new frames into the database file and wait for
// the disk's flushes; here the copy and the flushes overlap the next commit's work. The app's
// connection turns its own automatic checkpoint off meanwhile (`PRAGMA wal_autocheckpoint=0`)
// and back on after: SQLite lets one checkpointer run beside a writer, and a checkpoint that
// cannot run only leaves the frames in the log for the next one.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "core/async/completer.h"
#include "core/async/task.h"

namespace kestrova::db {

class WalCheckpointer {
  public:
    // `path` is the database file (not ":memory:"); it is opened on the thread at the first
    // request.
    explicit WalCheckpointer(std::string path);
    // Without finish(): waits for the checkpoint in progress, runs no further one.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Asks for a passive checkpoint of what the log holds; requests made while one runs fold
    // into one more. Any thread.
    void request();
    // One last checkpoint, then the thread ends and its connection closes; continues on the
    // main loop. Failures are not the caller's: the frames stay in the log.
    Task<void> finish();

    // Checkpoints that ran to the end (all the frames the log held when each started copied).
    std::int64_t completedCheckpoints() const;

  private:
    void work(const std::stop_token& stop);
    bool checkpoint(sqlite3*& connection);

    const std::string path_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    bool requested_ = false;
    bool finishing_ = false;
    std::int64_t completed_ = 0;
    Completer<void> done_;
    std::jthread thread_;  // last member: it stops before the state it reads goes
};

}  // namespace kestrova::db
