#include "features/cloud_sync/models/sync_values.h"

namespace kestrova::cloud_sync {
namespace {

std::optional<DateTime> createdAtOf(const SyncRow& row) {
    const auto it = row.data.find("createdAt");
    if (it == row.data.end() || !it->is_string()) {
        return std::nullopt;
    }
    return parseSyncTime(it->get_ref<const std::string&>());
}

}  // namespace

std::string SensitiveFlagState::toString() const {
    return std::string("SensitiveFlagState(") + (isSensitive ? "true" : "false") + ", " +
           (sensitiveChangedAt ? sensitiveChangedAt->toString() : "null") + ")";
}

std::string MediaDownloadState::toString() const {
    std::string text = "MediaDownloadState(" + cloud_sync::toString(stage) + ", " +
                       std::to_string(receivedBytes) + "/" +
                       (totalBytes ? std::to_string(*totalBytes) : "?");
    if (message) {
        text += ", " + *message;
    }
    return text + ")";
}

std::string SyncRowsDownloadCursor::toString() const {
    return "(" + syncTimeText(updatedAt) + ", " + tableName + ", " + rowId + ")";
}

bool byCreationThenSyncId(const SyncRow& a, const SyncRow& b) {
    const std::optional<DateTime> ta = createdAtOf(a);
    const std::optional<DateTime> tb = createdAtOf(b);
    if (ta && tb && !ta->isAtSameMomentAs(*tb)) {
        return ta->isBefore(*tb);
    }
    if (ta.has_value() != tb.has_value()) {
        return ta.has_value();
    }
    return a.rowId < b.rowId;
}

}  // namespace kestrova::cloud_sync
