/*
 * Runs media downloads from two queues, one for user requests and one for prefetches, and
 * publishes each asset's state through a notifier. request and prefetch queue an id and call pump,
 * which starts jobs while slots are free. run awaits job, frees the slot, answers prefetch waiters
 * and calls pump again, so the queues keep draining. The queues, sets and maps are shared without
 * locks, so calls must not overlap between threads. After dispose nothing new starts and state
 * changes are ignored.
 */
#include "features/cloud_sync/media/media_download_coordinator.h"

#include <algorithm>

#include "core/log/debug_log.h"

namespace kestrova::cloud_sync {

namespace {
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}
bool contains(const std::deque<std::string>& queue, const std::string& id) {
    return std::find(queue.begin(), queue.end(), id) != queue.end();
}
void erase(std::deque<std::string>& queue, const std::string& id) {
    queue.erase(std::remove(queue.begin(), queue.end(), id), queue.end());
}
MediaDownloadState stateOf(MediaDownloadStage stage, std::optional<std::string> message = {}) {
    return MediaDownloadState{stage, 0, std::nullopt, std::move(message)};
}
constexpr const char* kSomethingWrong = "Something went wrong fetching this file.";
}  // namespace

MediaDownloadCoordinator::MediaDownloadCoordinator(MediaDownloadCoordinatorDeps deps)
    : deps_(std::move(deps)) {
    if (!deps_.clock) {
        deps_.clock = mainLoopTimerSource();
    }
}

MediaDownloadState MediaDownloadCoordinator::stateFor(const std::string& assetId) const {
    const auto it = notifiers_.find(assetId);
    return it == notifiers_.end() ? MediaDownloadState{} : it->second->value();
}

MediaDownloadNotifier& MediaDownloadCoordinator::notifierFor(const std::string& assetId) {
    auto& slot = notifiers_[assetId];
    if (!slot) {
        // Made on first use; the reference stays valid until drop or dispose removes the entry.
        slot = std::make_unique<MediaDownloadNotifier>();
    }
    return *slot;
}

void MediaDownloadCoordinator::release(const std::string& assetId, int listenerId) {
    const auto it = notifiers_.find(assetId);
    if (it == notifiers_.end()) {
        return;
    }
    it->second->unlisten(listenerId);
    // A failed or blocked asset keeps its notifier here even with no listeners, so the next view
    // still sees the message and the retry gap still has its last attempt.
    if (!it->second->hasListeners() && it->second->value().stage == MediaDownloadStage::idle) {
        drop(assetId);
    }
}

void MediaDownloadCoordinator::request(const std::string& rawId, bool force) {
    const std::string assetId = trimmed(rawId);
    if (disposed_ || assetId.empty()) {
        return;
    }
    // Two running prefetches leave runningUser() at 2 - 2 = 0, so an id moved here can start at
    // once even with both prefetch slots full. Its completer stays in completions_, so the
    // prefetch caller still gets the result.
    if (contains(prefetchQueue_, assetId)) {
        // The user wants it now: it leaves the background queue for the user's.
        erase(prefetchQueue_, assetId);
        userQueue_.push_back(assetId);
        pump();
        return;
    }
    const auto stage = stateFor(assetId).stage;
    if (stage == MediaDownloadStage::queued || stage == MediaDownloadStage::downloading) {
        return;
    }
    if (!force) {
        if (stage == MediaDownloadStage::unavailable) {
            return;
        }
        // The gap counts from the start of the last job: after one begun at 100,000 ms, an
        // ordinary request for a failed asset is refused at 115,000 ms and queued at 120,000 ms,
        // since exactly 20,000 is no longer under kRetryGap.
        const auto last = lastAttempt_.find(assetId);
        const bool recent =
            last != lastAttempt_.end() && deps_.clock->now() - last->second < kRetryGap;
        if ((stage == MediaDownloadStage::failed || stage == MediaDownloadStage::awaitingUpload ||
             stage == MediaDownloadStage::blocked) &&
            recent) {
            return;
        }
    } else {
        lastAttempt_.erase(assetId);
    }
    if (!contains(userQueue_, assetId)) {
        userQueue_.push_back(assetId);
        setState(assetId, stateOf(MediaDownloadStage::queued));
        pump();
    }
}

Task<void> MediaDownloadCoordinator::retryDownload(std::string assetId) {
    if (disposed_) {
        co_return;
    }
    auto self = shared_from_this();
    if (deps_.clearRetry) {
        try {
            auto clearing = deps_.clearRetry(assetId);
            co_await std::move(clearing);
        } catch (const std::exception& e) {
            debugLog("media retry reset failed", "media", e.what());
        }
    }
    request(assetId, true);
}

namespace {
Task<std::optional<MediaAssetDownloadResult>> readyNone() {
    co_return std::nullopt;
}
}  // namespace

// Not a coroutine: the asset is queued at the call, so a page of prefetches runs side by side.
Task<std::optional<MediaAssetDownloadResult>> MediaDownloadCoordinator::prefetch(
    const std::string& rawId) {
    const std::string assetId = trimmed(rawId);
    if (disposed_ || assetId.empty()) {
        return readyNone();
    }
    // Taken before the asset is queued, so that run finds a completer however soon the job ends. A
    // second prefetch of a waiting or running asset joins the same completer and queues nothing; a
    // user download under way can be joined too.
    Task<Result> waiting = completions_[assetId].future();
    if (!running_.contains(assetId) && !contains(userQueue_, assetId) &&
        !contains(prefetchQueue_, assetId)) {
        prefetchQueue_.push_back(assetId);
        setState(assetId, stateOf(MediaDownloadStage::queued));
        pump();
    }
    return waiting;
}

// The two loops count slots separately, so up to four downloads run together. start registers the
// id before pump tests again, which stops each loop at two: after two user starts runningUser()
// gives 2 and the rest stay queued.
void MediaDownloadCoordinator::pump() {
    while (!disposed_ && runningUser() < kParallel && !userQueue_.empty()) {
        const std::string id = userQueue_.front();
        userQueue_.pop_front();
        start(id, false);
    }
    while (!disposed_ && static_cast<int>(runningPrefetch_.size()) < kParallel &&
           !prefetchQueue_.empty()) {
        const std::string id = prefetchQueue_.front();
        prefetchQueue_.pop_front();
        start(id, true);
    }
}

// running_ holds both kinds and runningPrefetch_ only the background ones, so a prefetch must
// enter both or runningUser() would count it as a user download.
void MediaDownloadCoordinator::start(const std::string& assetId, bool isPrefetch) {
    if (running_.contains(assetId)) {
        return;
    }
    running_.insert(assetId);
    if (isPrefetch) {
        runningPrefetch_.insert(assetId);
    }
    spawn(run(assetId, isPrefetch), "media download");
}

Task<void> MediaDownloadCoordinator::run(std::string assetId, bool isPrefetch) {
    auto self = shared_from_this();
    Result result;
    try {
        auto working = job(assetId);
        result = co_await std::move(working);
    } catch (const std::exception& e) {
        debugLog("media download failed", "media", e.what());
        // An exception becomes a failed result, so the code below still frees the slot and answers
        // the waiters.
        result = MediaAssetDownloadResult{MediaAssetDownloadOutcome::failed, {}, 0};
    }
    running_.erase(assetId);
    runningPrefetch_.erase(assetId);
    // The completer leaves the map before it completes, so a waiter that prefetches the same asset
    // again gets a new one.
    if (auto it = completions_.find(assetId); it != completions_.end()) {
        auto completer = it->second;
        completions_.erase(it);
        completer.complete(result);
    }
    // With nobody watching, the state goes even after a failure, and with it the last attempt: a
    // user request soon afterwards is not held back by the retry gap.
    if (isPrefetch) {
        const auto it = notifiers_.find(assetId);
        if (it != notifiers_.end() && !it->second->hasListeners()) {
            drop(assetId);
        }
    }
    pump();
}

// An empty id on either side never matches, so a file with an unknown creator is treated as
// another device's and its missing upload as one that may still arrive.
bool MediaDownloadCoordinator::isThisDevice(const std::string& deviceId) const {
    const std::string own = deps_.deviceId ? trimmed(deps_.deviceId()) : std::string();
    const std::string other = trimmed(deviceId);
    return !other.empty() && !own.empty() && other == own;
}

Task<std::optional<MediaAssetDownloadResult>> MediaDownloadCoordinator::job(std::string assetId) {
    if (disposed_) {
        co_return std::nullopt;
    }
    lastAttempt_[assetId] = deps_.clock->now();
    auto reading = deps_.readAsset(assetId);
    const auto row = co_await std::move(reading);
    if (!row) {
        setState(assetId, {});
        co_return MediaAssetDownloadResult{MediaAssetDownloadOutcome::objectMissing, {}, 0};
    }
    const bool ours = isThisDevice(row->createdByDeviceId);
    const auto missingState = stateOf(
        MediaDownloadStage::unavailable,
        ours ? "This file was added on this device and its copy is gone. There is no cloud copy "
               "to restore."
             : "Your cloud no longer has this file.");
    const auto notUploadedState =
        ours ? stateOf(MediaDownloadStage::unavailable,
                       "This file was added on this device and its copy is gone. It never "
                       "reached the cloud.")
             : stateOf(MediaDownloadStage::awaitingUpload,
                       "The device that added this file has not uploaded it yet. It will arrive "
                       "once that device syncs.");
    if (row->remoteObjectMissing) {
        setState(assetId, missingState);
        co_return MediaAssetDownloadResult{MediaAssetDownloadOutcome::objectMissing, {}, 0};
    }
    if (trimmed(row->remotePath).empty()) {
        setState(assetId, notUploadedState);
        co_return MediaAssetDownloadResult{MediaAssetDownloadOutcome::notUploaded, {}, 0};
    }
    // The key is asked for after the row checks, so a gone or never uploaded file is reported as
    // such even where access is blocked.
    auto asking = deps_.access();
    const MediaDownloadAccess access = co_await std::move(asking);
    if (!access.key) {
        setState(assetId, stateOf(MediaDownloadStage::blocked, access.message));
        co_return std::nullopt;
    }
    if (disposed_) {
        co_return std::nullopt;
    }
    MediaAssetDownloadResult result;
    try {
        // Set before the download starts, because the progress callback ignores calls unless the
        // stage is downloading.
        setState(assetId, stateOf(MediaDownloadStage::downloading));
        auto weak = weak_from_this();
        auto downloading = deps_.download(
            assetId, *access.key,
            [weak, assetId](std::int64_t received, std::optional<std::int64_t> total) {
                auto self = weak.lock();
                // A late progress call must not replace a final state such as failed with
                // downloading.
                if (!self || self->disposed_ ||
                    self->stateFor(assetId).stage != MediaDownloadStage::downloading) {
                    return;
                }
                self->setState(assetId, MediaDownloadState{MediaDownloadStage::downloading,
                                                           received, total, std::nullopt});
            });
        result = co_await std::move(downloading);
    } catch (const std::exception& e) {
        debugLog("media download failed", "media", e.what());
        setState(assetId, stateOf(MediaDownloadStage::failed, kSomethingWrong));
        co_return MediaAssetDownloadResult{MediaAssetDownloadOutcome::failed, {}, 0};
    }
    // The state decides what a later request does: unavailable needs force, while failed, blocked
    // and awaitingUpload wait for the retry gap. notUploadedState falls in the first group for a
    // file of this device and in the second for another's.
    switch (result.outcome) {
        case MediaAssetDownloadOutcome::downloaded:
        case MediaAssetDownloadOutcome::alreadyLocal:
            setState(assetId, {});
            break;
        case MediaAssetDownloadOutcome::objectMissing:
            setState(assetId, missingState);
            break;
        case MediaAssetDownloadOutcome::notUploaded:
            setState(assetId, notUploadedState);
            break;
        case MediaAssetDownloadOutcome::networkUnavailable:
            setState(assetId, stateOf(MediaDownloadStage::failed,
                                      "This device can't reach the cloud right now."));
            break;
        case MediaAssetDownloadOutcome::sessionExpired:
            setState(assetId,
                     stateOf(MediaDownloadStage::blocked,
                             result.message.value_or("Sign in again to download this file.")));
            break;
        case MediaAssetDownloadOutcome::decryptionFailed:
            setState(assetId, stateOf(MediaDownloadStage::failed,
                                      "This file arrived but could not be opened with your "
                                      "encryption password."));
            break;
        case MediaAssetDownloadOutcome::storageNotConfigured:
            setState(assetId, stateOf(MediaDownloadStage::failed,
                                      "Cloud file storage is not set up for this account yet."));
            break;
        case MediaAssetDownloadOutcome::failed:
            setState(assetId, stateOf(MediaDownloadStage::failed, kSomethingWrong));
            break;
    }
    co_return result;
}

void MediaDownloadCoordinator::setState(const std::string& assetId, MediaDownloadState state) {
    if (disposed_) {
        return;
    }
    const bool idle = state.stage == MediaDownloadStage::idle;
    auto& notifier = notifierFor(assetId);
    notifier.set(std::move(state));
    if (idle && !notifier.hasListeners()) {
        drop(assetId);
    }
}

void MediaDownloadCoordinator::drop(const std::string& assetId) {
    notifiers_.erase(assetId);
    lastAttempt_.erase(assetId);
}

void MediaDownloadCoordinator::dispose() {
    if (disposed_) {
        return;
    }
    // Set first, so a waiter that resumes below and calls request or prefetch is turned away.
    disposed_ = true;
    userQueue_.clear();
    prefetchQueue_.clear();
    // The map is emptied before any waiter is answered; a run that ends later finds no completer
    // and cannot complete one twice.
    auto waiting = std::move(completions_);
    completions_.clear();
    for (auto& [id, completer] : waiting) {
        completer.complete(std::nullopt);
    }
    lastAttempt_.clear();
    // References handed out by notifierFor end here.
    notifiers_.clear();
}

}  // namespace kestrova::cloud_sync
