// Small immutable values shared by the sync engine: the download state of one media file and the
// stable order in which the import applies the rows of one table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "features/cloud_sync/models/sync_enums.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::cloud_sync {

struct MediaDownloadState {
    MediaDownloadStage stage = MediaDownloadStage::idle;
    std::int64_t receivedBytes = 0;
    std::optional<std::int64_t> totalBytes;
    std::optional<std::string> message;

    // "MediaDownloadState(<stage>, <received>/<total or ?>[, <message>])"
    std::string toString() const;
    friend bool operator==(const MediaDownloadState&, const MediaDownloadState&) = default;
};

// The import order: rows by the time under "createdAt" in their data (earlier first; missing or
// unparsable after every dated row), then by row id. A stable sort, rows for which `first` holds
// ahead of the others; each row's time is read once instead of at every comparison.
void sortByCreationThenSyncId(std::vector<const SyncRow*>& rows,
                              bool (*first)(const SyncRow&) = nullptr);

}  // namespace kestrova::cloud_sync
