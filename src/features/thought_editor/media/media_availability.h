// Why a media asset cannot be shown, and the download state the media blocks follow. The sync
// engine's download coordinator implements MediaDownloadSource; until one is given, every
// asset is idle and requests do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "db/tables/media_assets.h"

namespace kestrova::media {

enum class MediaDownloadStage {
    idle,
    queued,
    downloading,
    failed,
    awaitingUpload,
    unavailable,
    blocked
};

struct MediaDownloadState {
    MediaDownloadStage stage = MediaDownloadStage::idle;
    std::int64_t receivedBytes = 0;
    std::optional<std::int64_t> totalBytes;
    std::optional<std::string> message;
    // received / total in 0..1; none while the total is unknown or not positive.
    std::optional<double> fraction() const;
};

enum class MediaAvailabilityAction { none, retry };

struct MediaAvailabilityNotice {
    std::string title;
    std::string message;
    std::optional<std::string> actionLabel;
    MediaAvailabilityAction action = MediaAvailabilityAction::none;
    friend bool operator==(const MediaAvailabilityNotice&,
                           const MediaAvailabilityNotice&) = default;
};

std::optional<MediaAvailabilityNotice> storageFullNotice(
    const std::optional<db::MediaAsset>& asset, std::optional<std::int64_t> remainingFileBytes);
MediaAvailabilityNotice mediaAvailabilityNotice(const std::optional<db::MediaAsset>& asset,
                                                const MediaDownloadState& state,
                                                std::optional<std::int64_t> remainingFileBytes);
// The panel's texts: title and message, in progress mode or from the notice.
struct MediaStatusTexts {
    bool progress = false;
    std::string title;
    std::string message;
    std::string compactText;
};
MediaStatusTexts mediaStatusTexts(const MediaAvailabilityNotice& notice,
                                  const MediaDownloadState& state, bool autoDownload);

// What the media blocks read of the download coordinator.
class MediaDownloadSource {
  public:
    virtual ~MediaDownloadSource() = default;
    virtual MediaDownloadState stateFor(const std::string& assetId) const = 0;
    virtual void request(const std::string& assetId, bool force) = 0;
    virtual void retry(const std::string& assetId) = 0;
    // Calls `listener` on every state change of the asset until the returned handle goes.
    virtual std::shared_ptr<void> listen(
        const std::string& assetId, std::function<void(const MediaDownloadState&)> listener) = 0;
    // What the plan still allows for files, when known (a full cloud explains a missing file).
    virtual std::optional<std::int64_t> remainingFileBytes() const { return std::nullopt; }
};

// The source used while no coordinator is wired: nothing downloads.
std::shared_ptr<MediaDownloadSource> idleMediaDownloadSource();

}  // namespace kestrova::media
