// MediaDownloadCoordinator: fetches files that notes synced from another device refer to, one
// asset at a time, at most two user downloads and two background prefetches at once, user
// requests always ahead. Each asset has a live state the media views listen to, and every outcome
// becomes a state with a text the user can read.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "features/cloud_sync/media/media_download_state.h"
#include "features/cloud_sync/media/media_sync_service.h"

namespace kestrova::cloud_sync {

// The AES key, or why no download may happen on this device now.
struct MediaDownloadAccess {
    std::optional<std::vector<std::uint8_t>> key;
    std::string message;
    bool granted() const { return key.has_value(); }
};

// What a download needs to know of an asset's row.
struct MediaDownloadAssetRow {
    bool remoteObjectMissing = false;
    std::string remotePath;
    std::string createdByDeviceId;
};

struct MediaDownloadCoordinatorDeps {
    std::function<Task<std::optional<MediaDownloadAssetRow>>(std::string assetId)> readAsset;
    std::function<Task<MediaAssetDownloadResult>(std::string assetId, std::vector<std::uint8_t> key,
                                                 MediaDownloadProgress onProgress)>
        download;
    std::function<Task<MediaDownloadAccess>()> access;
    std::function<std::string()> deviceId;
    // Clears the asset's retry count and time (the retry action); failures are ignored.
    std::function<Task<void>(std::string assetId)> clearRetry;
    std::shared_ptr<TimerSource> clock;
};

class MediaDownloadCoordinator : public std::enable_shared_from_this<MediaDownloadCoordinator> {
  public:
    static constexpr int kParallel = 2;
    static constexpr std::chrono::milliseconds kRetryGap{20'000};

    explicit MediaDownloadCoordinator(MediaDownloadCoordinatorDeps deps);

    MediaDownloadState stateFor(const std::string& assetId) const;
    MediaDownloadNotifier& notifierFor(const std::string& assetId);
    // Stops listening and drops the asset's notifier when it is idle and nobody else listens.
    void release(const std::string& assetId, int listenerId);
    void request(const std::string& assetId, bool force = false);
    Task<std::optional<MediaAssetDownloadResult>> prefetch(const std::string& assetId);
    Task<void> retryDownload(std::string assetId);
    void dispose();
    bool disposed() const { return disposed_; }

  private:
    using Result = std::optional<MediaAssetDownloadResult>;
    void pump();
    void start(const std::string& assetId, bool isPrefetch);
    Task<void> run(std::string assetId, bool isPrefetch);
    Task<Result> job(std::string assetId);
    void setState(const std::string& assetId, MediaDownloadState state);
    void drop(const std::string& assetId);
    bool isThisDevice(const std::string& deviceId) const;
    int runningUser() const { return static_cast<int>(running_.size() - runningPrefetch_.size()); }

    MediaDownloadCoordinatorDeps deps_;
    std::map<std::string, std::unique_ptr<MediaDownloadNotifier>> notifiers_;
    std::deque<std::string> userQueue_;
    std::deque<std::string> prefetchQueue_;
    std::set<std::string> running_;
    std::set<std::string> runningPrefetch_;
    std::map<std::string, Completer<Result>> completions_;
    std::map<std::string, std::chrono::milliseconds> lastAttempt_;
    bool disposed_ = false;
};

}  // namespace kestrova::cloud_sync
