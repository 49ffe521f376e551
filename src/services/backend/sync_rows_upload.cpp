// The sync gateway's compare-and-set upload: slices of 200 rows, a pre-flight read of the cloud's
// versions that holds back rows the cloud already has or has overtaken, the procedure call, a
// second call for rows refused over a copy they may replace (this device's own write whose answer
// was lost), and the plain upsert for a backend without the procedure or for rows refused with
// server errors.
#include <algorithm>
#include <exception>
#include <iterator>
#include <map>
#include <set>

#include "core/async/started_task.h"
#include "core/log/debug_log.h"
#include "services/backend/backend_errors.h"
#include "services/backend/supabase_sync_service.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::backend {
namespace {

using cloud_sync::EncryptedSyncRow;

constexpr std::size_t kSliceSize = 200;

using CloudSnapshot = CloudRowState;

std::optional<std::int64_t> readInteger(const Json& value) {
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number()) {
        return static_cast<std::int64_t>(value.get<double>());
    }
    if (value.is_string()) {
        return cloud_sync::parseDecimalInt(value.get<std::string>());
    }
    return std::nullopt;
}

std::optional<DateTime> readTime(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return cloud_sync::parseSyncTime(it->get<std::string>());
}

std::optional<std::string> readText(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? std::optional(it->get<std::string>())
                                                 : std::nullopt;
}

UploadRowOutcome heldBack(const EncryptedSyncRow& row, const std::string& status,
                          const CloudSnapshot& snapshot) {
    return {row.tableName,       row.rowId,          status,
            snapshot.rowVersion, snapshot.updatedAt, snapshot.lastWriter};
}

std::optional<UploadRowOutcome> outcomeFromJson(const Json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    UploadRowOutcome outcome;
    outcome.tableName = readText(object, "table_name").value_or("");
    outcome.rowId = readText(object, "row_id").value_or("");
    outcome.status = readText(object, "status").value_or("rejected_unknown");
    if (const auto it = object.find("server_row_version"); it != object.end()) {
        outcome.serverRowVersion = readInteger(*it);
    }
    outcome.serverUpdatedAt = readTime(object, "server_updated_at");
    outcome.serverLastWriterDeviceId = readText(object, "server_last_writer_device_id");
    if (outcome.tableName.empty() || outcome.rowId.empty()) {
        return std::nullopt;
    }
    return outcome;
}

bool isServerErrorRejection(const UploadRowOutcome& outcome) {
    return outcome.status == "rejected_server_error" ||
           outcome.status.rfind("rejected_server_error_", 0) == 0 ||
           outcome.status == "rejected_missing_outcome";
}

std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const auto first = text->find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    return text->substr(first, text->find_last_not_of(" \t\r\n") - first + 1);
}

bool isMissingCasFunction(const std::exception_ptr& error) {
    std::string text = describeError(error);
    try {
        std::rethrow_exception(error);
    } catch (const PostgrestException& e) {
        if (e.code() == "PGRST202" || e.code() == "42883" || e.code() == "404") {
            return true;
        }
        text = std::string(e.what()) + " " + e.details() + " " + text;
    } catch (...) {
    }
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find("upsert_sync_rows_cas") != std::string::npos &&
           (text.find("does not exist") != std::string::npos ||
            text.find("not found") != std::string::npos ||
            text.find("could not find function") != std::string::npos);
}

// An older backend whose table has no versions yet (it lacks the procedure as well).
bool isMissingRowVersionColumn(const std::exception_ptr& error) {
    std::string text = describeError(error);
    try {
        std::rethrow_exception(error);
    } catch (const PostgrestException& e) {
        if (e.code() == "42703") {
            return true;
        }
        text = std::string(e.what()) + " " + e.details() + " " + e.hint();
    } catch (...) {
    }
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find("column") != std::string::npos &&
           text.find("row_version") != std::string::npos &&
           text.find("does not exist") != std::string::npos;
}

// The cloud's versions of the rows, by row key; 200 ids to a read. Without `withVersions` only
// the times are read (a table without versions): every snapshot has version 1 and no writer.
Task<std::map<std::string, CloudSnapshot>> fetchSnapshots(
    const BackendClient& client, std::string userId,
    std::vector<std::pair<std::string, std::string>> keys, bool withVersions = true) {
    std::map<std::string, std::vector<Json>> idsByTable;
    std::set<std::string> seen;
    for (const auto& [table, rowId] : keys) {
        if (seen.insert(cloud_sync::rowKey(table, rowId)).second) {
            idsByTable[table].emplace_back(rowId);
        }
    }
    std::map<std::string, CloudSnapshot> snapshots;
    for (const auto& [table, ids] : idsByTable) {
        for (std::size_t start = 0; start < ids.size(); start += kSliceSize) {
            std::vector<Json> group(ids.begin() + static_cast<std::ptrdiff_t>(start),
                                    ids.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(ids.size(), start + kSliceSize)));
            auto reading =
                client.from(kSyncRowsTable)
                    .select(withVersions ? "row_id,updated_at,row_version,last_writer_device_id"
                                         : "row_id,updated_at")
                    .eq("user_id", userId)
                    .eq("table_name", table)
                    .in("row_id", group)
                    .execute();
            const Json answer = co_await std::move(reading);
            for (const Json& object : answer) {
                const std::string rowId = readText(object, "row_id").value_or("");
                if (rowId.empty()) {
                    continue;
                }
                CloudSnapshot snapshot;
                snapshot.versioned = withVersions;
                snapshot.updatedAt = readTime(object, "updated_at");
                if (const auto it = object.find("row_version"); it != object.end()) {
                    snapshot.rowVersion = std::max<std::int64_t>(1, readInteger(*it).value_or(1));
                }
                snapshot.lastWriter = readText(object, "last_writer_device_id");
                snapshots[cloud_sync::rowKey(table, rowId)] = snapshot;
            }
        }
    }
    co_return snapshots;
}

// Held back: the cloud is newer or ahead (conflict) or already holds this very row (replay).
std::optional<std::string> preflightStatus(const EncryptedSyncRow& row,
                                           const CloudSnapshot& snapshot,
                                           const SupabaseSyncService::SentBefore& sentBefore) {
    const std::int64_t local = std::max<std::int64_t>(row.rowVersion, 1);
    if (snapshot.updatedAt ? snapshot.updatedAt->isAfter(row.updatedAt)
                           : snapshot.rowVersion > local) {
        return "conflict_version_mismatch";
    }
    if (snapshot.updatedAt && snapshot.updatedAt->isAtSameMomentAs(row.updatedAt) &&
        snapshot.rowVersion >= local) {
        // The same instant from another device is that device's edit, which this row must not
        // be taken for.
        if (snapshot.versioned &&
            trimmedOrNone(snapshot.lastWriter) != trimmedOrNone(row.lastWriterDeviceId)) {
            return "conflict_version_mismatch";
        }
        if (!sentBefore || sentBefore(row)) {
            return "applied_stale_replay";
        }
    }
    return std::nullopt;
}

// A row going up, against the cloud's copy it was checked against (none: the cloud has none).
struct Sending {
    const EncryptedSyncRow* row;
    std::optional<CloudSnapshot> cloud;
};

// Whether the row may go up over the cloud's copy that refused it: this device's own copy (a write
// whose answer was lost), or another device's of a lower version. Other devices keep the copy of
// the higher version, so one the row does not outrank stays the conflict it is.
bool mayReplace(const EncryptedSyncRow& row, const CloudSnapshot& cloud) {
    return trimmedOrNone(cloud.lastWriter) == trimmedOrNone(row.lastWriterDeviceId) ||
           row.rowVersion > cloud.rowVersion;
}

// One call of the compare-and-set procedure; a row it gives no outcome for is
// "rejected_missing_outcome".
Task<std::vector<UploadRowOutcome>> callCas(const BackendClient& client, std::string userId,
                                            std::vector<Sending> sending) {
    Json payloads = Json::array();
    for (const Sending& item : sending) {
        Json payload = item.row->toJson();
        payload["user_id"] = userId;
        if (item.cloud) {
            payload["base_version"] = item.cloud->rowVersion;
            // Never below the row's own version, so the cloud's counter stays at or above the
            // version inside every copy it has held.
            payload["row_version"] = std::max(item.cloud->rowVersion + 1, item.row->rowVersion);
        } else {
            payload["base_version"] = 0;
            payload["row_version"] = std::max<std::int64_t>(1, item.row->rowVersion);
        }
        payloads.push_back(std::move(payload));
    }
    Json params = Json::object();
    params["p_rows"] = std::move(payloads);
    auto calling = client.rpc("upsert_sync_rows_cas", std::move(params));
    Json answer = co_await std::move(calling);
    if (answer.is_object()) {
        answer = Json::array({answer});
    }
    // No outcomes at all is no answer to these rows: read as "none applied" the rows would wait
    // as refused, and the pass would report an upload that never happened as done.
    if (!answer.is_array()) {
        throw UnreadableResponseException(
            std::string("Expected upload outcomes, got ") + answer.type_name(), 200);
    }
    std::vector<UploadRowOutcome> outcomes;
    std::set<std::string> answered;
    if (answer.is_array()) {
        for (const Json& object : answer) {
            auto outcome = outcomeFromJson(object);
            if (!outcome) {
                throw UnreadableResponseException(
                    "Expected upload outcomes, got " + object.dump().substr(0, 80), 200);
            }
            answered.insert(outcome->key());
            outcomes.push_back(std::move(*outcome));
        }
    }
    for (const Sending& item : sending) {
        if (!answered.contains(cloud_sync::rowKey(item.row->tableName, item.row->rowId))) {
            outcomes.push_back(
                {item.row->tableName, item.row->rowId, "rejected_missing_outcome", {}, {}, {}});
        }
    }
    co_return outcomes;
}

std::vector<std::pair<std::string, std::string>> keysOf(const std::vector<EncryptedSyncRow>& rows) {
    std::vector<std::pair<std::string, std::string>> keys;
    keys.reserve(rows.size());
    for (const auto& row : rows) {
        keys.emplace_back(row.tableName, row.rowId);
    }
    return keys;
}

}  // namespace

Task<std::map<std::string, CloudRowState>> SupabaseSyncService::readCloudRowStates(
    std::vector<std::pair<std::string, std::string>> keys) {
    const std::string userId = requireUserId();
    std::exception_ptr failure;
    try {
        auto reading = fetchSnapshots(client_, userId, keys);
        co_return co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowIfSessionExpired(failure);
    if (!isMissingRowVersionColumn(failure)) {
        std::rethrow_exception(failure);
    }
    auto reading = fetchSnapshots(client_, userId, std::move(keys), false);
    co_return co_await std::move(reading);
}

bool UploadRowOutcome::isQuotaRejection() const {
    std::string lower = status;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("quota_exceeded") != std::string::npos;
}

UploadRowsResult UploadRowsResult::sorted(const std::vector<UploadRowOutcome>& outcomes,
                                          std::string mode) {
    UploadRowsResult result;
    result.uploadMode = std::move(mode);
    for (const auto& outcome : outcomes) {
        (outcome.isApplied()    ? result.applied
         : outcome.isConflict() ? result.conflicts
                                : result.rejected)
            .push_back(outcome);
    }
    return result;
}

Task<UploadRowsResult> SupabaseSyncService::uploadRows(std::vector<EncryptedSyncRow> rows,
                                                       SentBefore sentBefore) {
    if (rows.empty()) {
        co_return UploadRowsResult{};
    }
    auto sliceFrom = [&rows](std::size_t start) {
        return std::vector<EncryptedSyncRow>(
            std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(start)),
            std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(
                                                       std::min(rows.size(), start + kSliceSize))));
    };
    std::vector<UploadRowOutcome> all;
    std::set<std::string> modes;
    // The next slice is checked and sent while the cloud writes this one (its rows are others:
    // the outcomes stay in slice order). A failed slice ends the upload once the next has ended.
    std::optional<StartedTask<UploadRowsResult>> ahead;
    ahead.emplace(uploadSliceOrFail(sliceFrom(0), sentBefore));
    for (std::size_t start = 0; start < rows.size(); start += kSliceSize) {
        StartedTask<UploadRowsResult> current = std::move(*ahead);
        ahead.reset();
        if (start + kSliceSize < rows.size()) {
            ahead.emplace(uploadSliceOrFail(sliceFrom(start + kSliceSize), sentBefore));
        }
        auto uploading = awaitLettingAheadEnd(current.result(), ahead);
        UploadRowsResult sliceResult = co_await std::move(uploading);
        modes.insert(sliceResult.uploadMode);
        for (auto* list : {&sliceResult.applied, &sliceResult.conflicts, &sliceResult.rejected}) {
            all.insert(all.end(), std::make_move_iterator(list->begin()),
                       std::make_move_iterator(list->end()));
        }
    }
    std::string mode = modes.size() == 1                   ? *modes.begin()
                       : modes.contains("legacy_fallback") ? "legacy_fallback"
                       : modes.contains("cas_rpc_with_legacy_subset_retry")
                           ? "cas_rpc_with_legacy_subset_retry"
                           : "cas_rpc";
    co_return UploadRowsResult::sorted(all, std::move(mode));
}

Task<UploadRowsResult> SupabaseSyncService::uploadSliceOrFail(std::vector<EncryptedSyncRow> slice,
                                                              SentBefore sentBefore) {
    std::exception_ptr failure;
    try {
        const std::string userId = requireUserId();
        std::exception_ptr casFailure;
        try {
            auto uploading = uploadSlice(slice, userId, sentBefore);
            co_return co_await std::move(uploading);
        } catch (...) {
            casFailure = std::current_exception();
        }
        rethrowIfSessionExpired(casFailure);
        // A backend without the procedure may lack the versions too: its answer to the
        // pre-flight read is the first to say so.
        if (!isMissingCasFunction(casFailure) && !isMissingRowVersionColumn(casFailure)) {
            std::rethrow_exception(casFailure);
        }
        auto legacy = uploadLegacy(std::move(slice), userId, sentBefore);
        co_return co_await std::move(legacy);
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowIfSessionExpired(failure);
    rethrowIfUnreadable(failure, "Failed to upload rows: ");
    // The cause stays nested under the words of its own, so what the user reads can say it.
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        std::throw_with_nested(
            cloud_sync::SyncUploadException("Failed to upload rows: " + describeError(failure)));
    }
}

Task<UploadRowsResult> SupabaseSyncService::uploadSlice(std::vector<EncryptedSyncRow> rows,
                                                        std::string userId, SentBefore sentBefore) {
    // Without the cloud's versions a row would go up against its own base, and the refusal that
    // follows says nothing of whether the cloud holds this row: the slice fails and the next pass
    // sends it again.
    auto reading = fetchSnapshots(client_, userId, keysOf(rows));
    const std::map<std::string, CloudSnapshot> snapshots = co_await std::move(reading);
    std::vector<std::string> order;
    std::map<std::string, UploadRowOutcome> outcomes;
    auto record = [&](UploadRowOutcome outcome) {
        const std::string key = outcome.key();
        if (!outcomes.contains(key)) {
            order.push_back(key);
        }
        outcomes[key] = std::move(outcome);
    };
    std::vector<Sending> sending;
    for (const auto& row : rows) {
        const auto it = snapshots.find(cloud_sync::rowKey(row.tableName, row.rowId));
        if (it == snapshots.end()) {
            sending.push_back({&row, std::nullopt});
            continue;
        }
        if (auto status = preflightStatus(row, it->second, sentBefore)) {
            record(heldBack(row, *status, it->second));
            continue;
        }
        sending.push_back({&row, it->second});
    }
    std::vector<const EncryptedSyncRow*> sent;
    for (const Sending& item : sending) {
        sent.push_back(item.row);
    }
    if (!sending.empty()) {
        auto calling = callCas(client_, userId, sending);
        for (UploadRowOutcome& outcome : co_await std::move(calling)) {
            record(std::move(outcome));
        }
        // A refusal carries the cloud's copy, which the row is checked against again: a replay
        // of a row acknowledged before is applied; a copy the row is newer than and may replace
        // goes under a second call against it; anything else stands as the conflict. No refusal
        // is taken for a write without that check.
        std::vector<Sending> again;
        for (const Sending& item : sending) {
            UploadRowOutcome& outcome =
                outcomes[cloud_sync::rowKey(item.row->tableName, item.row->rowId)];
            if (!outcome.isConflict() || !outcome.serverRowVersion) {
                continue;
            }
            CloudSnapshot cloud;
            cloud.updatedAt = outcome.serverUpdatedAt;
            cloud.rowVersion = std::max<std::int64_t>(1, *outcome.serverRowVersion);
            cloud.lastWriter = outcome.serverLastWriterDeviceId;
            if (auto status = preflightStatus(*item.row, cloud, sentBefore)) {
                if (*status == "applied_stale_replay") {
                    outcome.status = *status;
                }
                continue;
            }
            if (mayReplace(*item.row, cloud)) {
                again.push_back({item.row, cloud});
            }
        }
        if (!again.empty()) {
            auto retrying = callCas(client_, userId, std::move(again));
            for (UploadRowOutcome& outcome : co_await std::move(retrying)) {
                record(std::move(outcome));
            }
        }
    }
    std::vector<UploadRowOutcome> ordered;
    ordered.reserve(order.size());
    for (const std::string& key : order) {
        ordered.push_back(std::move(outcomes[key]));
    }
    UploadRowsResult result = UploadRowsResult::sorted(ordered, "cas_rpc");
    const bool allServerErrors =
        !result.rejected.empty() &&
        std::all_of(result.rejected.begin(), result.rejected.end(), isServerErrorRejection);
    if (!allServerErrors) {
        co_return result;
    }
    std::vector<EncryptedSyncRow> retry;
    for (const EncryptedSyncRow* row : sent) {
        const std::string key = cloud_sync::rowKey(row->tableName, row->rowId);
        if (std::any_of(result.rejected.begin(), result.rejected.end(),
                        [&](const UploadRowOutcome& o) { return o.key() == key; })) {
            retry.push_back(*row);
        }
    }
    std::optional<UploadRowsResult> legacy;
    try {
        auto upserting = uploadLegacy(retry, userId, sentBefore);
        legacy = co_await std::move(upserting);
    } catch (const std::exception& error) {
        debugLog(std::string("SYNC_UPLOAD legacy retry failed: ") + error.what());
    }
    if (!legacy) {
        co_return result;
    }
    std::vector<UploadRowOutcome> merged = result.applied;
    merged.insert(merged.end(), result.conflicts.begin(), result.conflicts.end());
    for (auto* list : {&legacy->applied, &legacy->conflicts, &legacy->rejected}) {
        merged.insert(merged.end(), list->begin(), list->end());
    }
    co_return UploadRowsResult::sorted(merged, "cas_rpc_with_legacy_subset_retry");
}

Task<UploadRowsResult> SupabaseSyncService::uploadLegacy(std::vector<EncryptedSyncRow> rows,
                                                         std::string userId,
                                                         SentBefore sentBefore) {
    std::map<std::string, CloudSnapshot> snapshots;
    std::exception_ptr readFailure;
    try {
        auto reading = fetchSnapshots(client_, userId, keysOf(rows));
        snapshots = co_await std::move(reading);
    } catch (...) {
        readFailure = std::current_exception();
    }
    if (readFailure) {
        if (!isMissingRowVersionColumn(readFailure)) {
            std::rethrow_exception(readFailure);
        }
        auto reading = fetchSnapshots(client_, userId, keysOf(rows), false);
        snapshots = co_await std::move(reading);
    }
    std::vector<UploadRowOutcome> outcomes;
    Json upserts = Json::array();
    std::vector<UploadRowOutcome> written;
    for (const auto& row : rows) {
        const auto it = snapshots.find(cloud_sync::rowKey(row.tableName, row.rowId));
        if (it != snapshots.end()) {
            if (auto status = preflightStatus(row, it->second, sentBefore)) {
                outcomes.push_back(heldBack(row, *status, it->second));
                continue;
            }
        }
        Json object = row.toJson();
        object.erase("row_version");
        object.erase("base_version");
        object.erase("last_writer_device_id");
        object["user_id"] = userId;
        upserts.push_back(std::move(object));
        written.push_back({row.tableName, row.rowId, "applied_legacy_upsert", row.rowVersion,
                           row.updatedAt, row.lastWriterDeviceId});
    }
    if (!upserts.empty()) {
        auto writing = client_.from(kSyncRowsTable)
                           .upsert(std::move(upserts), "user_id,table_name,row_id", false)
                           .execute();
        co_await std::move(writing);
    }
    outcomes.insert(outcomes.end(), written.begin(), written.end());
    co_return UploadRowsResult::sorted(outcomes, "legacy_fallback");
}

}  // namespace kestrova::backend
