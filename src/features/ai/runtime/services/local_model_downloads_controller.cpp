/*
 * Keeps one state per on-device model and lets file checks, downloads and deletes move it, telling
 * a listener after each change. refresh() turns an installer inspection into a state.
 * ensureDownload() starts one background download() per model, and later callers wait on the same
 * Completer. checks_ numbers the checks, so an answer overtaken by a newer check, a timeout or a
 * download is dropped, while inFlight_ and cancels_ hold a model's entry only while its download
 * runs. The maps have no lock, so the code relies on calls, callbacks and resumed coroutines not
 * overlapping.
 */
#include "features/ai/runtime/services/local_model_downloads_controller.h"

#include <algorithm>

#include "features/ai/runtime/models/model_text.h"

namespace kestrova::ai {

// The tests run from top to bottom and the first match wins, so "Connection cancelled" gets the
// network text, not the cancel text. Matching uses a lower-case copy, but unrecognised text is
// returned in its own case.
std::string friendlyDownloadError(const std::string& text) {
    const std::string lower = asciiLower(text);
    const auto has = [&lower](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(), [&lower](const char* word) {
            return lower.find(word) != std::string::npos;
        });
    };
    if (has({"socket", "network", "timed out", "timeout", "connection"})) {
        return "The AI download failed because the device could not reach the server. Check the "
               "connection and try again.";
    }
    if (has({"403", "404", "401"})) {
        return "The AI download request was rejected by the server. The download may be "
               "unavailable or require separate access.";
    }
    if (has({"cancel"})) {
        return "The AI download was cancelled before it finished.";
    }
    // The prefix is 11 characters long, so "Exception: disk full" becomes "disk full".
    if (text.starts_with("Exception: ")) {
        return text.substr(11);
    }
    return text.empty() ? "The AI download failed unexpectedly. Try again." : text;
}

LocalModelDownloadsController::LocalModelDownloadsController(
    std::shared_ptr<ModelInstallationService> installer, Decisions decisions,
    Reasons unsupportedReason, std::function<void(const std::string&)> onInstalled)
    : installer_(std::move(installer)),
      decisions_(std::move(decisions)),
      unsupportedReason_(std::move(unsupportedReason)),
      onInstalled_(std::move(onInstalled)) {
    // Each catalogue model starts as checking, so a view has something to show before the first
    // refresh().
    for (const auto& entry : localChatModelCatalog()) {
        states_[entry.id] = {LocalModelDownloadStatus::checking, entry.id, 0, std::nullopt};
    }
}

void LocalModelDownloadsController::set(const std::string& modelId, LocalModelDownloadStatus status,
                                        int percent, std::optional<std::string> message) {
    // The whole record is replaced, so an older message or partialBytes does not survive. The
    // state is stored before the listener runs, so the listener can read it through stateFor().
    states_[modelId] = {status, modelId, percent, std::move(message)};
    if (listener_) {
        listener_(modelId);
    }
}

void LocalModelDownloadsController::setIdle(const std::string& modelId,
                                            LocalModelDownloadStatus status,
                                            std::optional<std::string> message) {
    // Stays empty when the installer throws: the partial size is extra information, and failing to
    // read it must not block the state change.
    std::optional<std::int64_t> partial;
    try {
        partial = installer_->partialDownloadBytes(modelId);
    } catch (...) {
    }
    states_[modelId] = {status, modelId, 0, std::move(message), partial};
    if (listener_) {
        listener_(modelId);
    }
}

// Returns a copy. An unknown id reads as checking at 0 percent and is not added to the map.
LocalModelDownloadState LocalModelDownloadsController::stateFor(const std::string& modelId) const {
    const auto it = states_.find(modelId);
    return it != states_.end() ? it->second
                               : LocalModelDownloadState{LocalModelDownloadStatus::checking,
                                                         modelId, 0, std::nullopt};
}

std::vector<LocalModelDownloadState> LocalModelDownloadsController::activeDownloads() const {
    std::vector<LocalModelDownloadState> active;
    // Walks the catalogue rather than states_, so the result has catalogue order, whichever
    // download started first.
    for (const auto& entry : localChatModelCatalog()) {
        if (const auto state = stateFor(entry.id); state.isBusy()) {
            active.push_back(state);
        }
    }
    return active;
}

namespace {

constexpr std::chrono::seconds kIntegrityCheckLimit{180};

}  // namespace

Task<void> LocalModelDownloadsController::refresh(std::string modelId) {
    auto self = shared_from_this();
    if (stateFor(modelId).isBusy()) {
        co_return;  // a running download owns the state
    }
    set(modelId, LocalModelDownloadStatus::checking, 0);
    // Makes this the model's latest check, so one still waiting finds a different number and gives
    // up its answer.
    const std::uint64_t check = ++checks_[modelId];
    // The timer holds only a weak reference, so a waiting time limit does not keep the controller
    // alive.
    const std::weak_ptr<LocalModelDownloadsController> weak = self;
    // A hung check (a stalled disk, a worker that never answers) must not leave the model
    // checking for good.
    const auto limit = clock_->schedule(kIntegrityCheckLimit, [weak, modelId, check] {
        const auto controller = weak.lock();
        if (!controller || controller->checks_[modelId] != check)
            return;
        // Raising the number drops the late answer: if this check was 5, the count is now 6, and
        // the inspection returning later sees the mismatch and leaves the error in place.
        ++controller->checks_[modelId];
        controller->set(modelId, LocalModelDownloadStatus::error, 0,
                        "Checking on-device AI took too long. Retry the setup check.");
    });
    using S = LocalModelIntegrityStatus;
    try {
        // Inside the try, so an id the installer rejects ends as an error state instead of an
        // exception for the caller.
        const auto entry = installer_->requireChatModel(modelId);
        auto inspecting = installer_->inspect(modelId);
        const LocalModelFileCheck found = co_await std::move(inspecting);
        // Has to follow the co_await: a download, a newer check or the time limit may have taken
        // over the state while the inspection ran.
        if (checks_[modelId] != check)
            co_return;
        const std::string& name = entry.displayName;
        switch (found.status) {
            case S::ready:
                set(modelId, LocalModelDownloadStatus::ready, 100);
                break;
            case S::notInstalled:
                // Uses setIdle() so that bytes left by an unfinished download appear in the state.
                setIdle(modelId, LocalModelDownloadStatus::notInstalled);
                break;
            case S::incomplete:
                set(modelId, LocalModelDownloadStatus::error, 0,
                    name + " has an incomplete download. Retry to replace it.");
                break;
            case S::corrupted:
                set(modelId, LocalModelDownloadStatus::error, 0,
                    found.damagedHeader || found.refusedLoad
                        ? damagedModelFileMessage(entry)
                        : name + " failed its integrity check. Retry to download a clean copy.");
                break;
            case S::outdated:
                set(modelId, LocalModelDownloadStatus::error, 0,
                    "A newer build of " + name + " is available. Download it again to update.");
                break;
            case S::unverified:
                set(modelId, LocalModelDownloadStatus::error, 0,
                    "Verification of " + name + " did not finish. Retry to complete the check.");
                break;
        }
    } catch (const std::exception& failure) {
        // A failure is subject to the same number test as an answer, so a stale check cannot put
        // an error over a running download.
        if (checks_[modelId] == check)
            set(modelId, LocalModelDownloadStatus::error, 0, friendlyDownloadError(failure.what()));
    }
}

Task<void> LocalModelDownloadsController::refreshAll() {
    auto self = shared_from_this();
    // The checks run side by side: one model's long read does not hold the others back.
    std::vector<Completer<>> checks;
    for (const auto& entry : localChatModelCatalog()) {
        checks.emplace_back();
        // The spawned check gets its own copy of the Completer, and completing that copy wakes the
        // wait on the one kept in the vector.
        spawn(refreshThenComplete(self, entry.id, checks.back()), "local model check");
    }
    for (auto& check : checks) {
        co_await check.future();
    }
}

Task<void> LocalModelDownloadsController::refreshThenComplete(
    std::shared_ptr<LocalModelDownloadsController> self, std::string modelId, Completer<> done) {
    // Swallows whatever refresh() throws so that done is completed in either case; otherwise
    // refreshAll() would wait forever.
    try {
        co_await self->refresh(std::move(modelId));
    } catch (...) {
    }
    done.complete();
}

Task<void> LocalModelDownloadsController::ensureDownload(std::string modelId) {
    auto self = shared_from_this();
    if (const auto it = inFlight_.find(modelId); it != inFlight_.end()) {
        // Copied out of the map because the download erases its entry before it completes, which
        // would leave the iterator dangling during the wait.
        Completer<> running = it->second;
        co_await running.future();
        co_return;
    }
    Completer<> done;
    // The entries are made before the spawn, so a second call joins this download and download()
    // finds its cancellation source.
    inFlight_.emplace(modelId, done);
    cancels_[modelId] = CancellationSource();
    ++checks_[modelId];  // the download owns the state now: a pending check's answer is stale
    spawn(download(self, modelId, done), "model download");
    co_await done.future();
}

Task<void> LocalModelDownloadsController::download(
    std::shared_ptr<LocalModelDownloadsController> self, std::string modelId, Completer<> done) {
    // Each way out of download() must call this, or the waiters hang and the model can never be
    // downloaded again. The entries go before done completes, so a woken caller that asks again
    // starts a new download instead of joining the finished one.
    const auto finish = [&] {
        self->inFlight_.erase(modelId);
        self->cancels_.erase(modelId);
        done.complete();
    };
    std::optional<LocalChatModel> entry;
    try {
        // For an unknown model the state is left alone and the waiters simply wake; they get no
        // exception.
        entry = self->installer_->requireChatModel(modelId);
    } catch (...) {
        finish();
        co_return;
    }
    std::optional<std::vector<LocalModelLevel>> decisions;
    try {
        auto reading = self->decisions_();
        decisions = co_await std::move(reading);
    } catch (...) {
    }
    // Stays null both when the decisions could not be read and when none names this model; both
    // end in the same error. It points into decisions, which must therefore outlive its use.
    const LocalModelLevel* decision = nullptr;
    if (decisions) {
        for (const auto& d : *decisions) {
            if (d.modelId == modelId) {
                decision = &d;
            }
        }
    }
    if (!decision) {
        self->set(modelId, LocalModelDownloadStatus::error, 0,
                  "Could not check whether this AI option fits the device. Retry the download.");
        finish();
        co_return;
    }
    if (decision->level == LocalModelCompatibilityLevel::unsupported) {
        const auto reason =
            self->unsupportedReason_ ? self->unsupportedReason_(modelId) : std::nullopt;
        self->set(modelId, LocalModelDownloadStatus::unavailable, 0,
                  reason.value_or(entry->displayName + " cannot run on this device."));
        finish();
        co_return;
    }
    // Also resets the percentage to 0. The progress callback never goes below the stored value, so
    // a 100 left from an earlier ready state would otherwise stick.
    self->set(modelId, LocalModelDownloadStatus::downloading, 0);
    bool verificationReached = false;
    std::weak_ptr<LocalModelDownloadsController> weak = self;
    auto progress = [weak, modelId](int value) {
        if (auto c = weak.lock()) {
            // Clamps the report and keeps it from moving backwards: with 40 stored, a report of 35
            // stays 40 and one of 120 becomes 100.
            const int percent = std::max(std::clamp(value, 0, 100), c->stateFor(modelId).percent);
            c->set(modelId, LocalModelDownloadStatus::downloading, percent);
        }
    };
    // The flag is captured by reference, which holds because this coroutine's frame waits for the
    // install to end.
    auto verifying = [weak, modelId, &verificationReached] {
        verificationReached = true;
        if (auto c = weak.lock()) {
            c->set(modelId, LocalModelDownloadStatus::verifying, 100);
        }
    };
    // Kept in a local because the catch below needs it to tell a requested stop from a real
    // failure.
    const CancellationToken cancel = self->cancels_[modelId].token();
    try {
        auto installing = self->installer_->install(modelId, progress, verifying, cancel);
        co_await std::move(installing);
        // An install that returns without having reached verification does not count as a new
        // file, so the callback is skipped. An exception from the callback is dropped and the
        // model still becomes ready.
        if (verificationReached && self->onInstalled_) {
            try {
                self->onInstalled_(modelId);  // the load history starts afresh for a new file
            } catch (...) {
            }
        }
        self->set(modelId, LocalModelDownloadStatus::ready, 100);
    } catch (const std::exception& failure) {
        // The token decides, not the exception's type or text, so whatever error the installer
        // raises after a cancel is treated as the cancel.
        if (cancel.isCancelled()) {
            // Asked for: no failure to report, and what arrived is kept for the next download.
            self->setIdle(modelId, LocalModelDownloadStatus::notInstalled);
        } else {
            self->set(modelId, LocalModelDownloadStatus::error, 0,
                      friendlyDownloadError(failure.what()));
        }
    }
    finish();
}

// Only signals the token. The state stays downloading until the install ends and download() sets
// the outcome.
void LocalModelDownloadsController::cancelDownload(const std::string& modelId) {
    const auto it = cancels_.find(modelId);
    if (it != cancels_.end() && stateFor(modelId).status == LocalModelDownloadStatus::downloading) {
        it->second.cancel();
    }
}

Task<void> LocalModelDownloadsController::remove(std::string modelId) {
    auto self = shared_from_this();
    // Outside the try, so an unknown id throws to the caller before any state changes.
    installer_->requireChatModel(modelId);
    if (stateFor(modelId).isBusy()) {
        co_return;
    }
    set(modelId, LocalModelDownloadStatus::checking, 0);
    // The exception is stored because C++ does not allow co_await inside a catch handler.
    std::exception_ptr failure;
    try {
        co_await installer_->uninstall(modelId);
        set(modelId, LocalModelDownloadStatus::notInstalled, 0);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Reads the real state from the disk again, so a failed delete does not leave the model on
        // checking; the caller still gets the original exception.
        co_await refresh(modelId);
        std::rethrow_exception(failure);
    }
}

}  // namespace kestrova::ai
