#include "features/cloud_sync/engine/sync_state_notifiers.h"

#include <algorithm>

namespace kestrova::cloud_sync {
namespace {

constexpr const char* kBackgroundIssue = "Background sync failed. Tap the cloud icon to retry.";
constexpr const char* kGenericIssue = "Cloud sync failed. Please try again.";

}  // namespace

void SyncActivityNotifier::begin(SyncActivitySource source) {
    if (state().activeSources.contains(source)) {
        return;
    }
    SyncActivityState next = state();
    next.activeSources.insert(source);
    setState(std::move(next));
}

void SyncActivityNotifier::end(SyncActivitySource source) {
    if (!state().activeSources.contains(source)) {
        return;
    }
    SyncActivityState next = state();
    next.activeSources.erase(source);
    setState(std::move(next));
}

// Takes a reference: moving a state whose message was just reset trips a false
// maybe-uninitialized warning in g++ 12.
void SyncIndicatorNotifier::publishIfChanged(const SyncIndicatorState& next) {
    if (!(next == state())) {
        setState(next);
    }
}

void SyncIndicatorNotifier::requireReauth(const std::string& message) {
    SyncIndicatorState next = state();
    next.requiresReauth = true;
    next.issueMessage = message;
    next.lastErrorAt = DateTime::nowUtc();
    next.lastErrorWasUserVisible = true;
    publishIfChanged(next);
}

void SyncIndicatorNotifier::reportIssue(const std::string& message, bool userVisible) {
    SyncIndicatorState next = state();
    next.issueMessage = message;
    next.lastErrorAt = DateTime::nowUtc();
    next.lastErrorWasUserVisible = userVisible;
    publishIfChanged(next);
}

void SyncIndicatorNotifier::clearIssue() {
    SyncIndicatorState next = state();
    next.requiresReauth = false;
    next.issueMessage.reset();
    next.lastErrorAt.reset();
    next.lastErrorWasUserVisible = false;
    publishIfChanged(next);
}

void SyncIndicatorNotifier::markSuccess() {
    SyncIndicatorState next = state();
    next.requiresReauth = false;
    next.issueMessage.reset();
    next.lastErrorWasUserVisible = false;
    next.lastSuccessAt = DateTime::nowUtc();
    publishIfChanged(next);
}

void SyncIndicatorNotifier::setPendingLocalChanges(std::int64_t count) {
    SyncIndicatorState next = state();
    next.pendingLocalChanges = std::max<std::int64_t>(count, 0);
    publishIfChanged(next);
}

void SyncIndicatorNotifier::showDownloadProgress(std::int64_t rows) {
    SyncIndicatorState next = state();
    next.sweepPhase = SyncSweepPhase::downloading;
    next.sweepRows = std::max<std::int64_t>(rows, 0);
    next.sweepTotalRows.reset();
    publishIfChanged(next);
}

void SyncIndicatorNotifier::showImportProgress(std::int64_t done, std::int64_t total) {
    total = std::max<std::int64_t>(total, 0);
    if (total == 0) {
        clearProgress();
        return;
    }
    SyncIndicatorState next = state();
    next.sweepPhase = SyncSweepPhase::importing;
    next.sweepRows = std::clamp<std::int64_t>(done, 0, total);
    next.sweepTotalRows = total;
    publishIfChanged(next);
}

void SyncIndicatorNotifier::clearProgress() {
    SyncIndicatorState next = state();
    next.sweepPhase.reset();
    next.sweepRows = 0;
    next.sweepTotalRows.reset();
    publishIfChanged(next);
}

void SyncIndicatorNotifier::clearStaleGenericIssue() {
    if (state().requiresReauth ||
        (state().issueMessage != kBackgroundIssue && state().issueMessage != kGenericIssue)) {
        return;
    }
    SyncIndicatorState next = state();
    next.issueMessage.reset();
    next.lastErrorAt.reset();
    next.lastErrorWasUserVisible = false;
    publishIfChanged(next);
}

}  // namespace kestrova::cloud_sync
