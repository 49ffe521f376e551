// The download coordinator's and prefetcher's links to the real database and media service.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/cloud_sync/media/media_download_coordinator.h"
#include "features/cloud_sync/media/media_prefetcher.h"

namespace kestrova::db {
class AppDatabase;
}
namespace kestrova::backend {
class SupabaseSyncService;
}

namespace kestrova::cloud_sync {

MediaDownloadCoordinatorDeps mediaDownloadDeps(std::shared_ptr<db::AppDatabase> database,
                                               std::shared_ptr<MediaSyncService> media,
                                               std::function<Task<MediaDownloadAccess>()> access,
                                               std::function<std::string()> deviceId);

// The prefetcher's report as a usage event of the plan: the files a sweep downloaded count as
// read requests and their bytes as egress, outside any sync session. Failures are the backend
// call's to swallow.
std::function<void(std::int64_t bytes, std::int64_t files)> prefetchUsageRecorder(
    std::weak_ptr<backend::SupabaseSyncService> gateway,
    std::function<std::optional<std::string>()> appVersion);

MediaPrefetcherDeps mediaPrefetcherDeps(std::shared_ptr<MediaSyncService> media,
                                        std::weak_ptr<MediaDownloadCoordinator> coordinator,
                                        std::function<bool()> gate,
                                        std::function<void(std::int64_t, std::int64_t)> report);

}  // namespace kestrova::cloud_sync
