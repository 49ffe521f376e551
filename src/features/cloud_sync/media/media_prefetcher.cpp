/*
 * Runs at most one sweep at a time over the files still to be fetched, page by page, and reports
 * what each pass downloaded. A poke starts the sweep, or asks a running one for another pass; when
 * the sweep ends normally it arms a timer whose firing is just another poke. The object must be
 * owned by a shared_ptr, since its coroutines and the timer take shared or weak references to it.
 */
#include "features/cloud_sync/media/media_prefetcher.h"

#include <algorithm>

#include "core/log/debug_log.h"

namespace kestrova::cloud_sync {

MediaPrefetcher::MediaPrefetcher(MediaPrefetcherDeps deps) : deps_(std::move(deps)) {
    if (!deps_.clock) {
        deps_.clock = mainLoopTimerSource();
    }
    if (!deps_.now) {
        deps_.now = [] { return DateTime::nowUtc(); };
    }
}

// Without a gate nothing ever starts, which is why sweep() and pass() can call the gate unchecked.
void MediaPrefetcher::poke() {
    if (disposed_ || !deps_.gate || !deps_.gate()) {
        return;
    }
    if (sweeping_) {
        again_ = true;
        return;
    }
    timer_.cancel();
    // Set before the spawn, so that a further poke folds into this sweep instead of starting a
    // second one.
    sweeping_ = true;
    spawn(sweep(), "media prefetch");
}

void MediaPrefetcher::dispose() {
    disposed_ = true;
    timer_.cancel();
}

Task<void> MediaPrefetcher::sweep() {
    // Keeps the prefetcher alive while the sweep is suspended, even if its owner lets go.
    auto self = shared_from_this();
    bool normal = true;
    do {
        // Cleared before the pass, so a poke that arrives during it survives until the loop
        // condition.
        again_ = false;
        auto running = pass();
        normal = co_await std::move(running);
        if (!normal) {
            break;  // an early end arms no timer: the next poke starts over
        }
    } while (again_ && !disposed_ && deps_.gate());
    sweeping_ = false;
    if (normal) {
        auto arming = armRetryTimer();
        co_await std::move(arming);
    }
}

Task<bool> MediaPrefetcher::pass() {
    std::optional<std::int64_t> cursor;
    std::int64_t bytes = 0;
    std::int64_t files = 0;
    bool normal = true;
    try {
        while (!disposed_) {
            if (!deps_.gate()) {
                break;
            }
            auto loading = deps_.loadCandidates(cursor, kPageSize);
            const auto candidates = co_await std::move(loading);
            if (candidates.empty()) {
                break;
            }
            // Ids come in descending order, so the last is the lowest: after a page with ids 40 to
            // 33 the next asks for ids below 33. Rows that failed are thus not met again in the
            // same pass.
            cursor = candidates.back().rowId;
            // The whole page at once; the coordinator keeps two running.
            std::vector<Task<std::optional<MediaAssetDownloadResult>>> waits;
            waits.reserve(candidates.size());
            for (const auto& candidate : candidates) {
                waits.push_back(deps_.prefetch(candidate.assetId));
            }
            bool stop = false;
            // Every wait is awaited even after a stop, so downloads that still finish are counted.
            for (auto& wait : waits) {
                const auto result = co_await std::move(wait);
                if (!result) {
                    stop = true;
                    continue;
                }
                if (result->outcome == MediaAssetDownloadOutcome::downloaded) {
                    ++files;
                    bytes += result->bytes;
                }
                // These outcomes would meet the next file as well; a failure of one file alone
                // lets the pass go on.
                if (result->outcome == MediaAssetDownloadOutcome::networkUnavailable ||
                    result->outcome == MediaAssetDownloadOutcome::sessionExpired ||
                    result->outcome == MediaAssetDownloadOutcome::storageNotConfigured) {
                    stop = true;
                }
            }
            if (stop) {
                normal = false;
                break;
            }
        }
    } catch (const std::exception& e) {
        debugLog("media prefetch pass failed", "media", e.what());
        normal = false;
    }
    // Also reached after an early end or an exception, so files already fetched are still
    // reported.
    if (files > 0 && deps_.report) {
        deps_.report(bytes, files);
    }
    co_return normal;
}

Task<void> MediaPrefetcher::armRetryTimer() {
    if (disposed_ || !deps_.nextRetryAt) {
        co_return;
    }
    auto self = shared_from_this();
    std::optional<DateTime> at;
    try {
        auto asking = deps_.nextRetryAt();
        at = co_await std::move(asking);
    } catch (const std::exception& e) {
        debugLog("media retry time unreadable", "media", e.what());
        co_return;
    }
    if (!at || disposed_) {
        co_return;
    }
    // A retry time 5000 ms ahead fires after 6000 ms, when the row is surely due; one that passed
    // during the query fires at once.
    const std::int64_t left = at->epochMillis() - deps_.now().epochMillis();
    const auto delay = std::chrono::milliseconds(std::max<std::int64_t>(0, left) + 1000);
    // A weak reference, so an armed timer does not keep the prefetcher alive.
    std::weak_ptr<MediaPrefetcher> weak = weak_from_this();
    timer_.start(deps_.clock->oneShot(left <= 0 ? std::chrono::milliseconds(0) : delay, [weak] {
        if (auto prefetcher = weak.lock()) {
            prefetcher->timer_.clear();
            prefetcher->poke();
        }
    }));
}

}  // namespace kestrova::cloud_sync
