// The media blocks' view of the sync engine's download coordinator: states, requests, retries and
// per-file listeners, with nothing happening while no backend is set up.
#pragma once

#include <functional>
#include <memory>

#include "features/thought_editor/media/media_availability.h"

namespace kestrova::cloud_sync {
class MediaDownloadCoordinator;
}

namespace kestrova::app {

// `coordinator` is asked on every use (the engine builds it once a backend is signed in).
// `remainingFileBytes` is what the plan still allows for files, when known.
std::shared_ptr<media::MediaDownloadSource> coordinatorDownloadSource(
    std::function<std::shared_ptr<cloud_sync::MediaDownloadCoordinator>()> coordinator,
    std::function<std::optional<std::int64_t>()> remainingFileBytes = {});

}  // namespace kestrova::app
