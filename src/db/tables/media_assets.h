// Statements over the media attachments table (`media_assets`) that the media sync, the download
// coordinator and the sync import share: which files to upload, how a failed upload is marked,
// which deleted assets still have a remote object to remove, clearing the download back-off,
// recording a media row the import had to skip, and the check that an asset id from another
// device is safe to use as a local file name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/gen/media_assets.h"
#include "db/query/database.h"
#include "db/query/session.h"
#include "db/tables/row_import_helpers.h"

namespace kestrova::db {

inline constexpr std::int64_t kMediaSyncBatchSize = 40;
inline constexpr const char* kCloudStorageFullReason = "cloud_storage_full";

// The wait before the next automatic attempt after the n-th failure in a row: 300 s, 900 s,
// 3600 s, 21600 s, then 86400 s.
Duration mediaRetryDelay(std::int64_t failureCount);

// Live rows with a local file and no remote copy (the remote path NULL or empty after TRIM), the
// longest-waiting first, at most 40. A row whose last upload failed waits out its back-off
// (`download_retry_after`) first, so rows that keep failing cannot fill every batch.
std::vector<MediaAsset> loadUploadCandidates(Session& session, const DateTime& now);

// A refused upload: status "failed"; the storage-full reason, or none. Neither touches
// `updated_at` or `version`; both start the row's back-off (count + 1, retry after the delay).
void markCloudStorageFull(Session& session, std::int64_t rowId, const DateTime& now);
void markUploadFailed(Session& session, std::int64_t rowId, const DateTime& now);

// Deleted rows whose remote object must still go, oldest change first, at most 40. Blank paths
// (only white space) are dropped in SQL, so any number of them cannot hide the rows behind.
std::vector<MediaAsset> loadRemoteDeleteCandidates(Session& session);

// Sets `download_retry_count` 0 and `download_retry_after` NULL on the asset's row. The async
// form logs a failure ("⚠️ Could not clear download backoff for <id>: <error>") and swallows
// it.
void clearDownloadBackoff(Session& session, const std::string& assetId);
Task<void> clearDownloadBackoff(Database& db, std::string assetId);

// A media row the import could not write yet: its key "media_assets::<row id>" joins the run's
// skipped keys and the sync debug hook receives {"table", "rowId", "reason"}.
using SyncDebugHook = std::function<void(const std::map<std::string, std::string>& fields)>;
void recordSkippedMediaRow(std::set<std::string>& skippedRowKeys, const std::string& rowId,
                           const std::string& reason, const SyncDebugHook& debugHook);
// "thought <sync id> not imported yet".
std::string mediaRowWaitsForThoughtReason(std::string_view thoughtSyncId);

// An asset id names a file in the local media store, so one from another device is used only
// when it is a plain name: not empty, not ".", no "/", no "..", no NUL.
bool isSafeAssetId(std::string_view assetId) noexcept;

class UnsafeAssetIdError : public std::invalid_argument {
  public:
    explicit UnsafeAssetIdError(std::string_view assetId);
};

// Throws UnsafeAssetIdError for an id that isSafeAssetId refuses.
void requireSafeAssetId(std::string_view assetId);

// The file name a downloaded attachment is stored under: the asset id, and "." with the
// extension of fileExtensionForAsset when there is one. Throws UnsafeAssetIdError.
std::string downloadedMediaFileName(const MediaAsset& asset,
                                    const MimeExtensionLookup& extensionForMime);

}  // namespace kestrova::db
