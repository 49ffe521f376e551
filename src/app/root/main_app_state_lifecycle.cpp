// The root's reactions to the application lifecycle and to the window closing.
#include <exception>

#include "app/root/main_app_state.h"
#include "core/log/debug_log.h"

namespace kestrova::app {

void MainAppState::didChangeLifecycle(AppLifecycleState state) {
    try {
        // A throw from the vault is logged and swallowed, so the generation count, the stored
        // state and the handlers below still take effect.
        deps_.services.reportLifecycleToVault(state);
    } catch (...) {
        debugLog("Sensitive vault missed a lifecycle change: ", {}, std::current_exception());
    }
    // Raised before the handlers run, so work they start records the new number, while work still
    // waiting from an earlier state finds a mismatch and gives up.
    ++lifecycleGeneration_;
    lifecycle_ = state;
    switch (state) {
        case AppLifecycleState::resumed:
            onResumed();
            break;
        case AppLifecycleState::inactive:
        case AppLifecycleState::hidden:
            spawn(pauseIfPowerSaving(), "power state check");
            pauseServices();
            break;
        case AppLifecycleState::paused:
            flushSyncOnBackground();
            pauseServices();
            break;
        case AppLifecycleState::detached:
            break;
    }
}

void MainAppState::onResumed() {
    deps_.account.invalidateSyncUsage();
    deps_.account.invalidateLegalStatus();
    startSyncWatcher();
    // A pending retry turns the resume into a full run at once instead of a probe.
    const bool hadRetry = autoSyncRetryTimer_.isSet();
    // Besides cancelling the timer this puts the retry ladder back to its first step, so a failure
    // of the run below waits 30 s again.
    if (hadRetry) {
        clearAutoSyncRetry();
    }
    // Forced because the probe timer may still be active, after a mere loss of focus for instance,
    // and an unforced request for the same user would then return without doing anything.
    scheduleAutoSync(
        {.force = true, .probeOnly = !hadRetry, .trigger = "resume", .userId = std::nullopt});
    if (startupChoresDone_) {
        deps_.services.requestMediaPrefetch();
    }
    if (notificationsScheduler_) {
        notificationsScheduler_->resume();
    }
    if (recallService_) {
        recallService_->start();
    }
    requestRecapAggregation();
    deps_.prompts.maybePromptLegalAcceptance();
    if (deps_.errorReporter) {
        deps_.errorReporter->onAppResumed();
    }
    deps_.prompts.onErrorReportConsentNeeded();
    resumeCatchUpTimer_.start(deps_.timers->oneShot(kResumeCatchUpDelay, [this] {
        resumeCatchUpTimer_.clear();
        runAutoSyncProbe("resume_catch_up");
    }));
}

void MainAppState::pauseServices() {
    if (notificationsScheduler_) {
        notificationsScheduler_->pause();
    }
    if (recallService_) {
        recallService_->pause();
    }
}

void MainAppState::flushSyncOnBackground() {
    // Taken when the flush is scheduled, not when it runs: a resume within the 400 ms raises the
    // count and the callback then returns.
    const int generation = lifecycleGeneration_;
    stopAutoSyncTriggers();
    if (!syncWatcherStarted_) {
        return;
    }
    // A short grace period: coming straight back cancels the flush and keeps the watcher.
    backgroundFlushTimer_.start(deps_.timers->oneShot(kBackgroundFlushDelay, [this, generation] {
        backgroundFlushTimer_.clear();
        if (generation != lifecycleGeneration_ || !isMounted()) {
            return;
        }
        spawn(runBackgroundFlush(generation), "background sync flush");
    }));
}

Task<void> MainAppState::runBackgroundFlush(int generation) {
    const LifetimeToken alive = alive_.token();
    try {
        // Pending relabels go before the upload so that the upload can include what they wrote.
        auto relabels = deps_.services.flushPendingRelabels();
        co_await std::move(relabels);
        if (!alive) {
            co_return;
        }
        auto upload = deps_.sync.flushWatcher();
        co_await std::move(upload);
    } catch (...) {
        debugLog("❌ Background sync flush failed: ", {}, std::current_exception());
    }
    // Reached after a failed flush too. The generation is compared again because the app may have
    // resumed during either wait; onResumed found the watcher still started then, and stopping it
    // here would leave the active app without one.
    if (alive && generation == lifecycleGeneration_) {
        // Keeps the pending-table set for the next start.
        stopSyncWatcher(false);
    }
}

Task<void> MainAppState::pauseIfPowerSaving() {
    const int generation = lifecycleGeneration_;
    const LifetimeToken alive = alive_.token();
    auto query = deps_.sync.isPowerSaving();
    const std::optional<bool> saving = co_await std::move(query);
    // No answer counts as not saving power. The generation test drops an answer that arrives after
    // the app has changed state again.
    if (saving.value_or(false) && alive && generation == lifecycleGeneration_) {
        flushSyncOnBackground();
    }
}

Task<void> MainAppState::flushBeforeQuit() {
    const LifetimeToken alive = alive_.token();
    // The flush below replaces the delayed one, which could otherwise still fire while this one
    // waits.
    backgroundFlushTimer_.cancel();
    try {
        auto relabels = deps_.services.flushPendingRelabels();
        co_await std::move(relabels);
        // The token is tested first, because the root, and with it the watcher flag, may be gone
        // after the wait.
        if (alive && syncWatcherStarted_) {
            auto upload = deps_.sync.flushWatcher();
            co_await std::move(upload);
        }
    } catch (...) {
        debugLog("❌ Flush before quitting failed: ", {}, std::current_exception());
    }
}

}  // namespace kestrova::app
