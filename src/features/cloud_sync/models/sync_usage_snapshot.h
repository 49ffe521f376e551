// The user's cloud storage use as the backend's plan snapshot reports it: notes and files, each
// against its quota, with the labels the usage views show.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/async/task.h"

namespace kestrova::backend {
class SupabaseSyncService;
}

namespace kestrova::cloud_sync {

struct SyncUsageSnapshotSummary {
    std::int64_t rowsCount = 0;
    std::int64_t rowBytes = 0;
    std::int64_t rowQuotaBytes = 10485760;
    std::int64_t fileBytes = 0;
    std::int64_t fileQuotaBytes = 26214400;

    // Every number read leniently (a real rounded, a text parsed, anything else 0).
    static SyncUsageSnapshotSummary fromJson(const nlohmann::ordered_json& json);

    std::string notesPercentLabel() const;
    std::string filesPercentLabel() const;
    std::string notesUsageLabel() const;
    std::string filesUsageLabel() const;
    double notesFraction() const;
    bool isAtLimit() const;

    friend bool operator==(const SyncUsageSnapshotSummary&,
                           const SyncUsageSnapshotSummary&) = default;
};

// File quota minus file bytes (not below 0); none without a snapshot.
std::optional<std::int64_t> remainingFileSyncBytes(
    const std::optional<SyncUsageSnapshotSummary>& snapshot);
// "12.3 MB", "1.50 GB": megabytes below a gigabyte, no decimal from 100, one from 10, two below.
std::string syncUsageSizeLabel(std::int64_t bytes);

// The signed-in user's snapshot: none when signed out, when the backend answers nothing usable or
// refuses the query; an expired session rethrows as SessionExpiredException, and an unreachable
// server as SyncUnreachableException.
Task<std::optional<nlohmann::ordered_json>> fetchSyncUsageSnapshot(
    backend::SupabaseSyncService& service, bool signedIn);

}  // namespace kestrova::cloud_sync
