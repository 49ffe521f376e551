// Small derived values of cloud sync: whether a first sync has completed, what waits in the
// upload queue, and whether background media downloads may run on the current network.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/cloud_sync/models/sync_enums.h"

namespace kestrova::cloud_account {

bool isQuotaExceededError(const std::optional<std::string>& message,
                          const std::optional<std::string>& error = std::nullopt);

// The bookkeeping row's fields the rule reads; none: no row.
struct SyncMetadataSummary {
    std::optional<std::string> lastSyncStatus;
    std::optional<std::string> lastSyncError;
    bool hasLastSyncAt = false;
    bool hasLastUploadAt = false;
};
bool hasCompletedInitialSync(const std::optional<SyncMetadataSummary>& row);

struct OutboxRow {
    std::string tableName;
    std::string rowId;
    std::optional<std::int64_t> nextAttemptAt;
};
struct SyncOutboxStats {
    std::int64_t pendingCount = 0;
    std::optional<std::int64_t> latestNextAttemptAt;
};
SyncOutboxStats syncOutboxStats(const std::vector<OutboxRow>& rows);

bool mediaSweepAllowed(bool cloudSyncAllowed, std::optional<cloud_sync::MediaDownloadPolicy> policy,
                       std::optional<cloud_sync::NetworkKind> network);

}  // namespace kestrova::cloud_account
