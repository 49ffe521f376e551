/*
 * Renders a download state as text and orders sync rows for import. The ordering builds one key
 * per row, sorts the keys and writes the row pointers back into the caller's vector.
 */
#include "features/cloud_sync/models/sync_values.h"

#include <algorithm>
#include <tuple>

namespace kestrova::cloud_sync {
namespace {

std::optional<DateTime> createdAtOf(const SyncRow& row) {
    const auto it = row.data.find("createdAt");
    // The type check must precede get_ref, which does not convert: a number or null under the key
    // counts as no date.
    if (it == row.data.end() || !it->is_string()) {
        return std::nullopt;
    }
    return parseSyncTime(it->get_ref<const std::string&>());
}

}  // namespace

std::string MediaDownloadState::toString() const {
    std::string text = "MediaDownloadState(" + cloud_sync::toString(stage) + ", " +
                       std::to_string(receivedBytes) + "/" +
                       (totalBytes ? std::to_string(*totalBytes) : "?");
    if (message) {
        text += ", " + *message;
    }
    return text + ")";
}

void sortByCreationThenSyncId(std::vector<const SyncRow*>& rows, bool (*first)(const SyncRow&)) {
    struct Keyed {
        bool later;    // not among the first
        bool undated;  // no creation time
        std::int64_t micros;
        const SyncRow* row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (const SyncRow* row : rows) {
        const std::optional<DateTime> created = createdAtOf(*row);
        // The 0 given to an undated row never competes with a real time, because the undated flag
        // is compared first. With no `first`, no row is marked later and that key has no effect.
        keyed.push_back({first != nullptr && !first(*row), !created,
                         created ? created->toUtc().epochMicros : 0, row});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.later, a.undated, a.micros, a.row->rowId) <
               std::tie(b.later, b.undated, b.micros, b.row->rowId);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        rows[i] = keyed[i].row;
    }
}

}  // namespace kestrova::cloud_sync
