/*
 * Small rules over bookkeeping and queue rows, each worked out from its arguments alone.
 * hasCompletedInitialSync relies on isQuotaExceededError to read the stored error. Unknown input
 * gives the cautious answer: no row means no completed sync, and no known network means no
 * downloads.
 */
#include "features/cloud_sync/account/sync_state_rules.h"

#include <algorithm>
#include <cctype>

#include "db/query/table_info.h"

namespace kestrova::cloud_account {

using cloud_sync::MediaDownloadPolicy;
using cloud_sync::NetworkKind;

bool isQuotaExceededError(const std::optional<std::string>& message,
                          const std::optional<std::string>& error) {
    // The space between the parts keeps a message ending in "QUOTA_" from joining an error that
    // starts with "EXCEEDED".
    std::string joined = message.value_or("") + " " + error.value_or("");
    std::transform(joined.begin(), joined.end(), joined.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return joined.find("QUOTA_EXCEEDED") != std::string::npos;
}

bool hasCompletedInitialSync(const std::optional<SyncMetadataSummary>& row) {
    if (!row) {
        return false;
    }
    std::string status = row->lastSyncStatus.value_or("");
    const auto begin = status.find_first_not_of(" \t\r\n");
    const auto end = status.find_last_not_of(" \t\r\n");
    // Stray blanks and capitals do not matter: " Success" counts like "success".
    status = begin == std::string::npos ? "" : status.substr(begin, end - begin + 1);
    std::transform(status.begin(), status.end(), status.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (status == "success" || status == "conflict") {
        return true;
    }
    if (isQuotaExceededError(row->lastSyncError)) {
        return true;
    }
    return row->hasLastSyncAt || row->hasLastUploadAt;
}

SyncOutboxStats syncOutboxStats(const std::vector<OutboxRow>& rows) {
    SyncOutboxStats stats;
    std::set<std::string> keys;
    for (const auto& row : rows) {
        // Each row is considered here, also one whose table is not counted below; times 100, none
        // and 300 give 300.
        if (row.nextAttemptAt &&
            (!stats.latestNextAttemptAt || *row.nextAttemptAt > *stats.latestNextAttemptAt)) {
            stats.latestNextAttemptAt = row.nextAttemptAt;
        }
        if (db::isPrimarySyncTable(row.tableName)) {
            // Several queued changes to one row share a key and count once.
            keys.insert(row.tableName + "::" + row.rowId);
        }
    }
    stats.pendingCount = static_cast<std::int64_t>(keys.size());
    return stats;
}

bool mediaSweepAllowed(bool cloudSyncAllowed, std::optional<MediaDownloadPolicy> policy,
                       std::optional<NetworkKind> network) {
    if (!cloudSyncAllowed || !policy || !network) {
        return false;
    }
    switch (*policy) {
        case MediaDownloadPolicy::wifiOnly:
            return *network == NetworkKind::unmetered;
        case MediaDownloadPolicy::always:
            // Metered networks are accepted here; only being offline rules the download out.
            return *network != NetworkKind::offline;
        case MediaDownloadPolicy::onDemand:
            break;
    }
    return false;
}

}  // namespace kestrova::cloud_account
