// MediaSyncService: moves media files between the local store and the backend's storage bucket
// "kestrova-media", always encrypted ("<user id>/<asset id>.enc"): uploads files without a cloud
// copy (40 a pass), removes the cloud copies of deleted assets (40 a pass) and downloads one asset
// on request. Everything it knows is in the media_assets rows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/cloud_sync/media/media_file_store.h"
#include "features/cloud_sync/models/sync_enums.h"

namespace kestrova::db {
class AppDatabase;
}
namespace kestrova::backend {
class BackendClient;
}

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

// 300 s, 900 s, 1 h, 6 h, then 24 h after the n-th failed download (n from 1).
std::int64_t mediaDownloadRetryDelaySeconds(std::int64_t failures);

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
    Task<MediaAssetDownloadResult> downloadAsset(std::string assetId,
                                                 std::vector<std::uint8_t> key);

  private:
    std::string userIdOrThrow() const;

    std::shared_ptr<db::AppDatabase> database_;
    backend::BackendClient& client_;
    std::shared_ptr<MediaFileStore> store_;
};

}  // namespace kestrova::cloud_sync
