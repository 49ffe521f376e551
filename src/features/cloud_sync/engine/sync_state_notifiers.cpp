/*
 * Changes the sync activity set and the cloud icon's state by copying the current state, editing
 * the copy and publishing it. On the icon side each such copy goes through one comparison, so
 * watchers hear nothing when no field differs. Issues pass a repeat guard and a throttle before
 * they are stored, and later calls clear them by matching the message text, so the wording itself
 * is part of the logic. Progress, pending counts and the conflict notice sit in the same state,
 * and each method leaves the fields it does not name as they were.
 */
#include "features/cloud_sync/engine/sync_state_notifiers.h"

#include <algorithm>

#include "features/cloud_sync/engine/sync_failure_text.h"

namespace kestrova::cloud_sync {
namespace {

// Generic failures are recognised by comparing whole strings. The upload watcher holds its own
// copy of this sentence, so a change to one must be made to both, or its reports escape the
// throttle.
constexpr const char* kBackgroundIssue = "Background sync failed. Click the cloud icon to retry.";
constexpr const char* kGenericIssue = "Cloud sync failed. Please try again.";
constexpr std::int64_t kRepeatGuardMicros = 30'000'000;
constexpr std::int64_t kGenericSurfaceMicros = 300'000'000;

}  // namespace

bool isGenericSyncFailureMessage(const std::string& message) {
    return message == kBackgroundIssue || message == kGenericIssue;
}

void SyncActivityNotifier::begin(SyncActivitySource source) {
    // Sources form a set, not a count: two begins followed by one end leave the source inactive.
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
    // The comparison covers every field, times included, so a new success time alone is enough to
    // publish.
    if (!(next == state())) {
        setState(next);
    }
}

// Skips the repeat guard and the throttle of reportIssue, so it is always marked visible. Pending
// changes and any conflict notice are kept.
void SyncIndicatorNotifier::requireReauth(const std::string& message) {
    SyncIndicatorState next = state();
    next.requiresReauth = true;
    next.issueMessage = message;
    next.lastErrorAt = now();
    next.lastErrorWasUserVisible = true;
    next.sweepPhase.reset();
    next.sweepRows = 0;
    next.sweepTotalRows.reset();
    next.importingThoughtsCount = 0;
    publishIfChanged(next);
}

void SyncIndicatorNotifier::reportIssue(const std::string& message, bool userVisible) {
    const DateTime at = now();
    // The same issue again within 30 s changes nothing (the first report's time stays).
    if (state().issueMessage == message && state().lastErrorAt &&
        at.epochMicros - state().lastErrorAt->epochMicros < kRepeatGuardMicros) {
        return;
    }
    const bool generic = isGenericSyncFailureMessage(message);
    // Both generic texts share one throttle. Shown at 0 s, a generic failure at 299 s is still
    // stored but marked not visible, and one at 300 s is visible again. Other messages follow
    // userVisible alone.
    const bool surface = userVisible && (!generic || !lastGenericFailureShownAt_ ||
                                         at.epochMicros - lastGenericFailureShownAt_->epochMicros >=
                                             kGenericSurfaceMicros);
    // Only a surfaced failure moves this time; if hidden ones did too, steady failures would keep
    // postponing the next visible one.
    if (surface && generic) {
        lastGenericFailureShownAt_ = at;
    }
    SyncIndicatorState next = state();
    next.requiresReauth = false;
    next.issueMessage = message;
    next.lastErrorAt = at;
    next.lastErrorWasUserVisible = surface;
    publishIfChanged(next);
}

void SyncIndicatorNotifier::setImportingThoughts(std::int64_t count) {
    SyncIndicatorState next = state();
    // Reduced to a flag: batches of 40 and then 12 notes both give 1, so the second publishes
    // nothing.
    next.importingThoughtsCount = count > 0 ? 1 : 0;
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

// Leaves conflictNotice set even when the issue text cleared here is the same sentence, so the
// notice outlives a successful pass.
void SyncIndicatorNotifier::markSuccess() {
    SyncIndicatorState next = state();
    next.requiresReauth = false;
    next.issueMessage.reset();
    next.lastErrorAt.reset();
    next.lastErrorWasUserVisible = false;
    next.lastSuccessAt = now();
    next.pendingLocalChanges = 0;
    next.sweepPhase.reset();
    next.sweepRows = 0;
    next.sweepTotalRows.reset();
    next.importingThoughtsCount = 0;
    publishIfChanged(next);
}

void SyncIndicatorNotifier::setPendingLocalChanges(std::int64_t count) {
    SyncIndicatorState next = state();
    next.pendingLocalChanges = std::max<std::int64_t>(count, 0);
    publishIfChanged(next);
}

void SyncIndicatorNotifier::setWaitingForUser(bool waiting) {
    SyncIndicatorState next = state();
    next.waitingForUser = waiting;
    publishIfChanged(next);
}

void SyncIndicatorNotifier::keepConflictNotice(const std::string& message) {
    reportIssue(message, true);
    // Copied only after reportIssue has published; an earlier copy would overwrite the issue it
    // just stored. The notice is set even if the repeat guard dropped the report.
    SyncIndicatorState next = state();
    next.conflictNotice = message;
    publishIfChanged(next);
}

void SyncIndicatorNotifier::conflictNoticeSeen() {
    SyncIndicatorState next = state();
    next.conflictNotice.reset();
    // Compares with the published state because the copy's notice is already reset. An issue with
    // other text, reported since, stays.
    if (next.issueMessage && next.issueMessage == state().conflictNotice) {
        next.issueMessage.reset();
        next.lastErrorAt.reset();
        next.lastErrorWasUserVisible = false;
    }
    publishIfChanged(next);
}

void SyncIndicatorNotifier::showDownloadProgress(std::int64_t rows) {
    SyncIndicatorState next = state();
    next.sweepPhase = SyncSweepPhase::downloading;
    next.sweepRows = std::max<std::int64_t>(rows, 0);
    // Drops the total of an earlier import, which would not belong to these rows.
    next.sweepTotalRows.reset();
    publishIfChanged(next);
}

void SyncIndicatorNotifier::showImportProgress(std::int64_t done, std::int64_t total) {
    total = std::max<std::int64_t>(total, 0);
    // A zero or negative total ends the progress display. Past this point the total is at least 1,
    // so the clamp below has a valid range: 120 done of 100 shows 100.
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
    // An answer proves the server reachable, not that its answers to a pass can be read.
    if (state().requiresReauth || !state().issueMessage ||
        !(isGenericSyncFailureMessage(*state().issueMessage) ||
          state().issueMessage == kServerUnreachableText)) {
        return;
    }
    // The second check applies as well, so the text must also count as a server failure to be
    // cleared.
    clearServerFailure();
}

void SyncIndicatorNotifier::clearServerFailure() {
    if (state().requiresReauth || !state().issueMessage ||
        !isServerFailureMessage(*state().issueMessage)) {
        return;
    }
    SyncIndicatorState next = state();
    next.issueMessage.reset();
    next.lastErrorAt.reset();
    next.lastErrorWasUserVisible = false;
    publishIfChanged(next);
}

}  // namespace kestrova::cloud_sync
