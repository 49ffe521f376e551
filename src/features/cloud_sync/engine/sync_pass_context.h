// The state one sync pass carries through its stages (private to the orchestrator's files).
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/log/performance_profiler.h"
#include "db/query/database.h"
#include "db/tables/sync_metadata.h"
#include "features/cloud_sync/engine/sync_orchestrator.h"

namespace kestrova::db {
class WalCheckpointer;
}

namespace kestrova::cloud_sync {

struct SyncOrchestrator::PassContext {
    std::string password;
    SyncActivitySource source = SyncActivitySource::auto_;
    bool forceFullSync = false;
    bool allowRetry = true;
    std::shared_ptr<SyncIndicatorPort> indicator;
    std::shared_ptr<SyncWatcherPort> watcher;
    // The pass's timed work, held for as long as the pass runs.
    const DebugWorkHandle* work = &debugPerformanceProfiler().beginWork("sync pass");

    SyncPassMetrics metrics;
    std::optional<db::SyncMetadataData> metadata;
    std::string deviceId;
    std::vector<std::uint8_t> key;
    std::optional<DateTime> downloadTimeCursor;
    std::optional<std::int64_t> downloadSeqCursor;
    std::optional<DateTime> uploadCursor;
    // The tables the upload exports (none: every table).
    std::optional<std::set<std::string>> uploadTables;
    bool restrictToLocalWriter = true;
    // The salt agreement replaced the salt this device had: a key that opens nothing was made
    // from the password of before another device's change.
    bool saltReplaced = false;
    bool progressStarted = false;
    // Copies the download's log frames into the database file beside the import; the pass
    // awaits its last checkpoint as it ends (sync_pass_download.cpp).
    std::shared_ptr<db::WalCheckpointer> checkpointer;
    // The connection's own checkpoint threshold, set back once the checkpointer has finished (0:
    // nothing to set back): the links after the download and the later stages commit beside it.
    std::int64_t autoCheckpointToResume = 0;
    // Held from a download's first full page to the end of the pass: the lists that watch what
    // it writes read themselves once when it ends, not after each page and each later stage.
    std::optional<db::NotificationBurst> listRefreshes;

    void startProgressOnce() { progressStarted = true; }
};

// Hands the heap room a batch of rows used back to the system between batches.
void releaseFreedMemory();
// The upload reads every changed row; through the database's memory map each page it touched
// would stay resident in the process (a first upload's listing: nearly the whole file), through
// the page cache it takes no more than the cache's bound. The map is off for the upload and
// back at the connection's own size after it (the size it had; 0 when there was none).
Task<std::int64_t> pauseMemoryMap(std::shared_ptr<db::AppDatabase> database);
Task<void> resumeMemoryMap(std::shared_ptr<db::AppDatabase> database, std::int64_t size);
// Lets the pass's checkpointer copy what the log still holds and end, then gives the connection
// its own checkpoint back; never throws.
Task<void> finishCheckpoints(std::shared_ptr<db::AppDatabase> database,
                             std::shared_ptr<SyncOrchestrator::PassContext> pass);

}  // namespace kestrova::cloud_sync
