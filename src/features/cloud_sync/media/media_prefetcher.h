// MediaPrefetcher: sweeps through every file that has a cloud copy but is not on this device and
// hands them to the download coordinator, eight at a time, while the download policy and the
// network allow it. Pokes during a sweep fold into one more sweep; a sweep that ends normally arms
// a timer for the earliest retry time still ahead.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "core/time/date_time.h"
#include "features/cloud_sync/media/media_sync_service.h"

namespace kestrova::cloud_sync {

struct MediaPrefetcherDeps {
    std::function<Task<std::vector<MediaDownloadCandidate>>(std::optional<std::int64_t> beforeRowId,
                                                            int limit)>
        loadCandidates;
    std::function<Task<std::optional<DateTime>>()> nextRetryAt;
    std::function<Task<std::optional<MediaAssetDownloadResult>>(std::string assetId)> prefetch;
    // Whether a sweep may run now (cloud sync allowed, policy and network).
    std::function<bool()> gate;
    // Files downloaded by a pass: (bytes, files).
    std::function<void(std::int64_t, std::int64_t)> report;
    std::shared_ptr<TimerSource> clock;
    std::function<DateTime()> now;
};

class MediaPrefetcher : public std::enable_shared_from_this<MediaPrefetcher> {
  public:
    static constexpr int kPageSize = 8;

    explicit MediaPrefetcher(MediaPrefetcherDeps deps);
    void poke();
    void dispose();
    bool sweeping() const { return sweeping_; }
    bool timerArmed() const { return timer_.isActive(); }

  private:
    Task<void> sweep();
    // True when the pass ended normally (the gate closed or no more candidates).
    Task<bool> pass();
    Task<void> armRetryTimer();

    MediaPrefetcherDeps deps_;
    bool sweeping_ = false;
    bool again_ = false;
    bool disposed_ = false;
    TimerSlot timer_;
};

}  // namespace kestrova::cloud_sync
