// The download coordinator's and prefetcher's links to the real database and media service.
#pragma once

#include <functional>
#include <memory>

#include "features/cloud_sync/media/media_download_coordinator.h"
#include "features/cloud_sync/media/media_prefetcher.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::cloud_sync {

MediaDownloadCoordinatorDeps mediaDownloadDeps(std::shared_ptr<db::AppDatabase> database,
                                               std::shared_ptr<MediaSyncService> media,
                                               std::function<Task<MediaDownloadAccess>()> access,
                                               std::function<std::string()> deviceId);

MediaPrefetcherDeps mediaPrefetcherDeps(std::shared_ptr<MediaSyncService> media,
                                        std::weak_ptr<MediaDownloadCoordinator> coordinator,
                                        std::function<bool()> gate,
                                        std::function<void(std::int64_t, std::int64_t)> report);

}  // namespace kestrova::cloud_sync
