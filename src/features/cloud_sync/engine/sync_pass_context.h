// The state one sync pass carries through its stages (private to the orchestrator's files).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "db/tables/sync_metadata.h"
#include "features/cloud_sync/engine/sync_orchestrator.h"

namespace kestrova::cloud_sync {

struct SyncOrchestrator::PassContext {
    std::string password;
    SyncActivitySource source = SyncActivitySource::auto_;
    bool forceFullSync = false;
    bool allowRetry = true;
    std::shared_ptr<SyncIndicatorPort> indicator;
    std::shared_ptr<SyncWatcherPort> watcher;

    SyncPassMetrics metrics;
    std::optional<db::SyncMetadataData> metadata;
    std::string deviceId;
    std::vector<std::uint8_t> key;
    std::optional<DateTime> downloadTimeCursor;
    std::optional<std::int64_t> downloadSeqCursor;
    std::optional<DateTime> uploadCursor;
    bool restrictToLocalWriter = true;
    bool progressStarted = false;

    void startProgressOnce() { progressStarted = true; }
};

// Hands the memory a batch of rows used back to the system between batches: the database's
// mapped pages and the heap's freed room.
Task<void> releasePassMemory(std::shared_ptr<db::AppDatabase> database);

}  // namespace kestrova::cloud_sync
