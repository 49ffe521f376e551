/*
 * Fetches the account's storage usage from the server and turns it into numbers, labels and limit
 * checks. The fetch returns raw JSON or nothing, fromJson makes a summary with usable quotas from
 * such JSON, and the remaining functions calculate from that summary alone. Missing or unreadable
 * fields count as zero or a default instead of failing.
 */
#include "features/cloud_sync/models/sync_usage_snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "services/backend/backend_client.h"
#include "services/backend/backend_errors.h"
#include "services/backend/supabase_sync_service.h"
#include "services/sync_wire/sync_exceptions.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::cloud_sync {

namespace {

// Reads a number written as integer, fraction or decimal text; fractions are rounded, so 2.5 gives
// 3. `present` tells a missing or null field from a real 0, but says nothing about readability:
// "abc" gives 0 and is still present.
std::int64_t lenient(const nlohmann::ordered_json& json, const char* key, bool* present = nullptr) {
    const auto it = json.find(key);
    if (present != nullptr) {
        *present = it != json.end() && !it->is_null();
    }
    if (it == json.end()) {
        return 0;
    }
    if (it->is_number_integer()) {
        return it->get<std::int64_t>();
    }
    if (it->is_number_float()) {
        const double value = it->get<double>();
        return std::isfinite(value) ? static_cast<std::int64_t>(std::llround(value)) : 0;
    }
    if (it->is_string()) {
        return parseDecimalInt(it->get<std::string>()).value_or(0);
    }
    return 0;
}

// The percentage may pass 100, so 20 MiB used of 10 MiB reads "200.0"; it stops at 999. A quota
// below 1 gives "0.0" and avoids a division by zero.
std::string percentLabel(std::int64_t used, std::int64_t quota) {
    if (quota < 1) {
        return "0.0";
    }
    const double percent =
        std::clamp(static_cast<double>(used) / static_cast<double>(quota) * 100.0, 0.0, 999.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", percent);
    return buf;
}

}  // namespace

SyncUsageSnapshotSummary SyncUsageSnapshotSummary::fromJson(const nlohmann::ordered_json& json) {
    SyncUsageSnapshotSummary s;
    const std::int64_t total = lenient(json, "current_sync_storage_bytes");
    s.rowsCount = lenient(json, "current_sync_rows_count");
    bool hasFiles = false;
    s.fileBytes =
        std::max<std::int64_t>(0, lenient(json, "current_sync_file_storage_bytes", &hasFiles));
    bool hasRows = false;
    const std::int64_t rows = lenient(json, "current_sync_row_storage_bytes", &hasRows);
    // Without a row figure of its own, the rows are what the total leaves after the files:
    // 5,000,000 in total with 3,000,000 in files gives 2,000,000. fileBytes must be set before
    // this line. A file figure above the total gives 0, not a negative size.
    s.rowBytes = std::max<std::int64_t>(0, hasRows ? rows : total - s.fileBytes);
    const std::int64_t rowQuota = lenient(json, "sync_row_quota_bytes");
    // A missing, zero or negative quota becomes 10 MiB here and 25 MiB for files below, so a
    // summary made by this method has no quota below 1.
    s.rowQuotaBytes = rowQuota < 1 ? 10485760 : rowQuota;
    const std::int64_t fileQuota = lenient(json, "sync_file_quota_bytes");
    s.fileQuotaBytes = fileQuota < 1 ? 26214400 : fileQuota;
    return s;
}

// Units are powers of 1024, and larger values get fewer decimals: 1,572,864 bytes read "1.50 MB",
// 26,214,400 read "25.0 MB". The unit is chosen before rounding, so one byte less than a gigabyte
// reads "1024 MB".
std::string syncUsageSizeLabel(std::int64_t bytes) {
    bytes = std::max<std::int64_t>(0, bytes);
    const bool gigabytes = bytes >= 1073741824;
    const double value = static_cast<double>(bytes) / (gigabytes ? 1073741824.0 : 1048576.0);
    char buf[48];
    std::snprintf(buf, sizeof buf,
                  value >= 100  ? "%.0f %s"
                  : value >= 10 ? "%.1f %s"
                                : "%.2f %s",
                  value, gigabytes ? "GB" : "MB");
    return buf;
}

std::string SyncUsageSnapshotSummary::notesPercentLabel() const {
    return percentLabel(rowBytes, rowQuotaBytes);
}
std::string SyncUsageSnapshotSummary::filesPercentLabel() const {
    return percentLabel(fileBytes, fileQuotaBytes);
}
std::string SyncUsageSnapshotSummary::notesUsageLabel() const {
    return syncUsageSizeLabel(rowBytes) + " / " + syncUsageSizeLabel(rowQuotaBytes);
}
std::string SyncUsageSnapshotSummary::filesUsageLabel() const {
    return syncUsageSizeLabel(fileBytes) + " / " + syncUsageSizeLabel(fileQuotaBytes);
}
// Stops at 1.0 even when notesPercentLabel shows more than 100, so the result stays between 0 and
// 1.
double SyncUsageSnapshotSummary::notesFraction() const {
    if (rowQuotaBytes < 1) {
        return 0;
    }
    return std::clamp(static_cast<double>(rowBytes) / static_cast<double>(rowQuotaBytes), 0.0, 1.0);
}
// Either quota is enough, and using it up exactly counts as reached. A quota below 1, possible in
// a summary not made by fromJson, is passed over.
bool SyncUsageSnapshotSummary::isAtLimit() const {
    return (rowQuotaBytes >= 1 && rowBytes >= rowQuotaBytes) ||
           (fileQuotaBytes >= 1 && fileBytes >= fileQuotaBytes);
}

// Nullopt means the usage is not known, which callers must keep apart from 0, where no room is
// left; usage above the quota also gives 0.
std::optional<std::int64_t> remainingFileSyncBytes(
    const std::optional<SyncUsageSnapshotSummary>& snapshot) {
    if (!snapshot) {
        return std::nullopt;
    }
    return std::max<std::int64_t>(0, snapshot->fileQuotaBytes - snapshot->fileBytes);
}

// The task keeps a reference to `service` while it waits for the answer, so the service must
// outlive it.
Task<std::optional<nlohmann::ordered_json>> fetchSyncUsageSnapshot(
    backend::SupabaseSyncService& service, bool signedIn) {
    if (!signedIn) {
        co_return std::nullopt;
    }
    std::exception_ptr failure;
    try {
        auto calling = service.client().rest().rpc("get_my_sync_usage_snapshot");
        nlohmann::ordered_json answer = co_await std::move(calling);
        if (!answer.is_object()) {
            co_return std::nullopt;
        }
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    // An expired session is looked for before the failure is sorted, as the handlers below could
    // otherwise turn it into a plain missing snapshot.
    backend::SupabaseSyncService::rethrowIfSessionExpired(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const backend::BackendException&) {
        co_return std::nullopt;  // a refused query or sign-in: no snapshot
    } catch (const std::logic_error&) {
        co_return std::nullopt;
    } catch (const std::exception& e) {
        throw SyncUnreachableException("Could not reach the server for the plan snapshot.",
                                       e.what());
    }
}

}  // namespace kestrova::cloud_sync
