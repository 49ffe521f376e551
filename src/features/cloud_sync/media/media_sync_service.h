// MediaSyncService: moves media files between the local store and the backend's storage bucket
// "kestrova-media", always encrypted ("<user id>/<asset id>.enc"): uploads files without a cloud
// copy (40 a pass), removes the cloud copies of deleted assets (40 a pass) and downloads one asset
// on request. Everything it knows is in the media_assets rows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "features/cloud_sync/media/media_file_store.h"
#include "features/cloud_sync/models/sync_enums.h"

namespace kestrova::db {
class AppDatabase;
}
namespace kestrova::backend {
class BackendClient;
class HttpClient;
}  // namespace kestrova::backend

namespace kestrova::cloud_sync {

inline constexpr const char* kMediaBucket = "kestrova-media";

struct MediaUploadSyncResult {
    std::int64_t uploaded = 0, failed = 0, bytesUploaded = 0, storageWrites = 0;
};
struct MediaDeleteSyncResult {
    std::int64_t deleted = 0, failed = 0, storageWrites = 0;
};
struct MediaAssetDownloadResult {
    MediaAssetDownloadOutcome outcome = MediaAssetDownloadOutcome::failed;
    std::optional<std::string> message;
    std::int64_t bytes = 0;
};

struct MediaDownloadCandidate {
    std::int64_t rowId = 0;
    std::string assetId;
};

// Bytes received so far and the total when the server named it.
using MediaDownloadProgress = std::function<void(std::int64_t, std::optional<std::int64_t>)>;

// 300 s, 900 s, 1 h, 6 h, then 24 h after the n-th failed download (n from 1).
std::int64_t mediaDownloadRetryDelaySeconds(std::int64_t failures);

// Whether a failed download met the network rather than the file (the row then stays as it was,
// with no back-off): a transfer failure of the HTTP client (a stall or a lost connection; not an
// answer too large to take) or a failure whose text names a lost, refused or timed-out
// connection or an unresolvable host.
bool isMediaNetworkFailure(const std::exception_ptr& failure);

class MediaSyncService {
  public:
    MediaSyncService(std::shared_ptr<db::AppDatabase> database, backend::BackendClient& client,
                     std::shared_ptr<MediaFileStore> store)
        : database_(std::move(database)), client_(client), store_(std::move(store)) {}

    // SessionExpiredException, or SyncUploadException "QUOTA_EXCEEDED" /
    // "MEDIA_STORAGE_NOT_CONFIGURED", end a pass at the row where they happen.
    Task<MediaUploadSyncResult> uploadPendingMedia(std::vector<std::uint8_t> key);
    Task<MediaDeleteSyncResult> purgeDeletedMedia();
    // Never throws but for database failures: every other error is an outcome.
    // With `onProgress` the object streams through a signed link and a plain HTTP client of its
    // own (made by the factory given to setProgressClientFactory), reporting as chunks arrive.
    Task<MediaAssetDownloadResult> downloadAsset(std::string assetId, std::vector<std::uint8_t> key,
                                                 MediaDownloadProgress onProgress = {});
    // Files with a cloud copy that are not on this device, retry time reached, newest first.
    Task<std::vector<MediaDownloadCandidate>> loadDownloadCandidates(
        std::optional<std::int64_t> beforeRowId, int limit);
    // The earliest retry time still ahead among such files (UTC), if any.
    Task<std::optional<DateTime>> nextDownloadRetryAt();
    void setProgressClientFactory(std::function<std::shared_ptr<backend::HttpClient>()> factory) {
        progressClientFactory_ = std::move(factory);
    }

  private:
    std::string userIdOrThrow() const;
    Task<std::vector<std::uint8_t>> downloadEncryptedObject(std::string path,
                                                            MediaDownloadProgress onProgress);

    std::shared_ptr<db::AppDatabase> database_;
    backend::BackendClient& client_;
    std::shared_ptr<MediaFileStore> store_;
    std::function<std::shared_ptr<backend::HttpClient>()> progressClientFactory_;
};

}  // namespace kestrova::cloud_sync
