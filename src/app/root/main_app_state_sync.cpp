// Automatic sync: when the cloud sync runs by itself, how failures are retried, and the watcher
// that uploads local changes.
#include <algorithm>
#include <exception>
#include <utility>

#include "app/root/main_app_state.h"
#include "app/root/server_sequence_query.h"
#include "core/log/debug_log.h"
#include "core/log/performance_profiler.h"
#include "features/cloud_sync/engine/sync_failure_text.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::app {

using cloud_sync::SyncErrorCode;

std::optional<std::string> MainAppState::signedInUserId() const {
    if (!account_.user) {
        return std::nullopt;
    }
    return account_.user->id;
}

bool MainAppState::syncGatesOpen() const {
    // An initial sync whose state is not known yet counts as not completed, so nothing runs
    // automatically until it is confirmed.
    return account_.cloudSyncAllowed && account_.initialSyncCompleted.value_or(false);
}

// Entry point for starting or renewing automatic sync. With closed gates or no user it stops the
// triggers instead, so calling it after an account change is enough to bring them in line with the
// new state.
void MainAppState::scheduleAutoSync(AutoSyncRequest request) {
    if (!syncGatesOpen()) {
        stopAutoSyncTriggers();
        return;
    }
    const std::optional<std::string> user = request.userId ? request.userId : signedInUserId();
    if (!user) {
        stopAutoSyncTriggers();
        return;
    }
    const bool userChanged = user != lastAutoSyncUserId_;
    // An unforced request for the same user does nothing while the probe timer is active, so
    // repeated calls do not keep pushing the next probe back. A change from user A to user B goes
    // through even with an active timer. The comparison has to come before lastAutoSyncUserId_ is
    // overwritten.
    const bool go = request.force || userChanged || !autoSyncProbeTimer_.isActive();
    lastAutoSyncUserId_ = user;
    if (!go) {
        return;
    }
    restartProbeTimer();
    startRealtimeSignals(*user);
    if (request.probeOnly) {
        runAutoSyncProbe(request.trigger);
    } else {
        spawn(debugPerformanceProfiler().measure("auto sync", {{"trigger", request.trigger}},
                                                 [&] { return performAutoSync(request.trigger); }),
              "automatic sync");
    }
}

void MainAppState::restartProbeTimer() {
    autoSyncProbeTimer_.start(deps_.timers->periodic(kProbeInterval, [this] {
        // Power saving may begin after the window was hidden, so it is asked again on each tick in
        // these states. A yes leads to flushSyncOnBackground, which also cancels this timer.
        if (lifecycle_ == AppLifecycleState::inactive || lifecycle_ == AppLifecycleState::hidden) {
            spawn(pauseIfPowerSaving(), "power state check");
        }
        deps_.account.invalidateSyncUsage();
        runAutoSyncProbe("timer");
    }));
}

void MainAppState::startRealtimeSignals(const std::string& userId) {
    // The signals object is created once and kept when the user changes; only the subscription
    // below is renewed. The port may return null, in which case sync relies on the timers alone.
    if (!realtimeSignals_) {
        // The callbacks carry a lifetime token, so one that arrives after the root has ended does
        // not touch its members.
        realtimeSignals_ = deps_.sync.makeRealtimeSignals(
            [this, alive = alive_.token()] {
                if (alive) {
                    onRealtimeSignal();
                }
            },
            kRealtimeWindow);
        if (realtimeSignals_) {
            realtimeSignals_->setRejoinTrigger([this, alive = alive_.token()] {
                if (alive) {
                    catchUpAfterRejoin();
                }
            });
            realtimeSignals_->setEndTrigger([this, alive = alive_.token()] {
                if (alive) {
                    confirmAccount("realtime channel ended");
                }
            });
        }
    }
    if (realtimeSignals_) {
        realtimeSignals_->subscribe(userId);
    }
}

// The realtime channel came back after its connection was lost: the server answers again, and
// edits on both sides may be waiting (this device's behind the watcher's back-off, the other's
// behind a retry that can be five minutes away). One pass now brings both across.
void MainAppState::catchUpAfterRejoin() {
    if (!syncGatesOpen()) {
        return;
    }
    // The waiting retry is dropped, not kept as for a plain realtime signal. If the pass below
    // fails, its trigger name is not "realtime", so a new retry is scheduled from the first step,
    // 30 s.
    clearAutoSyncRetry();
    noteServerAnswered();
    spawn(debugPerformanceProfiler().measure("auto sync", {{"trigger", "realtime_rejoin"}},
                                             [this] { return performAutoSync("realtime_rejoin"); }),
          "automatic sync after rejoin");
}

// Another device's upload reached the server, so the server answers: a retry waiting out its
// back-off must not keep the change away for minutes. The pass runs now; should it fail, the
// waiting retry stays as it is (see performAutoSync), so a failing server is still backed off.
void MainAppState::onRealtimeSignal() {
    // A probe does nothing while a retry waits, which is why that case needs the full pass below.
    // In the other cases the probe is enough: during a running pass it only records that another
    // probe is due, and with closed gates it returns.
    if (!autoSyncRetryTimer_.isSet() || autoSyncRunning_ || !syncGatesOpen()) {
        runAutoSyncProbe("realtime");
        return;
    }
    spawn(debugPerformanceProfiler().measure("auto sync", {{"trigger", "realtime"}},
                                             [this] { return performAutoSync("realtime"); }),
          "automatic sync on a realtime signal");
}

void MainAppState::confirmAccount(const char* why) {
    // This port may be unset even in a strict composition, since the composition check does not
    // list it.
    if (deps_.sync.confirmAccount && signedInUserId()) {
        spawn(deps_.sync.confirmAccount(), why);
    }
}

void MainAppState::noteServerAnswered() {
    if (deps_.sync.serverAnswered) {
        spawn(deps_.sync.serverAnswered(), "sync watcher back-off restart");
    }
}

void MainAppState::stopAutoSyncTriggers() {
    if (realtimeSignals_) {
        // A throw here must not keep the timers below from being cancelled.
        try {
            realtimeSignals_->stop();
        } catch (...) {
            debugLog("Realtime signals not stopped: ", {}, std::current_exception());
        }
    }
    // lastAutoSyncUserId_ is kept. The inactive probe timer is what lets the next scheduleAutoSync
    // start everything again for the same user.
    autoSyncProbeTimer_.cancel();
    autoSyncRetryTimer_.cancel();
    autoSyncRetryCount_ = 0;
}

void MainAppState::runAutoSyncProbe(std::string trigger) {
    spawn(debugPerformanceProfiler().measure("auto sync probe", {{"trigger", trigger}},
                                             [this] { return performAutoSyncProbe(); }),
          "automatic sync probe");
}

Task<std::optional<LocalSyncMark>> MainAppState::readSyncMark() {
    // The port takes precedence when set; otherwise the mark comes from the first bookkeeping row.
    // No row gives no mark, while a row whose last_sync_seq is null gives a mark without a
    // sequence.
    if (deps_.sync.readSyncMark) {
        auto read = deps_.sync.readSyncMark();
        co_return co_await std::move(read);
    }
    auto select = deps_.database()->customSelect(
        "SELECT device_id, last_sync_seq FROM sync_metadata ORDER BY id LIMIT 1");
    const auto rows = co_await std::move(select);
    if (rows.empty()) {
        co_return std::nullopt;
    }
    co_return LocalSyncMark{rows.front().read<std::string>("device_id"),
                            rows.front().readNullable<std::int64_t>("last_sync_seq")};
}

// Compares the local sequence with the server's and starts a full pass only when the server is
// ahead. It needs no password itself; performAutoSync asks for that.
Task<void> MainAppState::performAutoSyncProbe() {
    if (autoSyncRunning_) {
        autoSyncProbeAfterPass_ = true;
        co_return;
    }
    // A waiting retry will contact the server itself, so probing now would sidestep its back-off.
    if (autoSyncRetryTimer_.isSet() || !syncGatesOpen()) {
        co_return;
    }
    const LifetimeToken alive = alive_.token();
    std::exception_ptr failure;
    try {
        auto read = readSyncMark();
        const std::optional<LocalSyncMark> mark = co_await std::move(read);
        if (!alive) {
            co_return;
        }
        // Without a recorded sequence there is nothing to compare, so the full pass runs without
        // asking the server first.
        if (!mark || !mark->lastSyncSeq) {
            auto run = debugPerformanceProfiler().measure(
                "auto sync", {{"trigger", "probe"}}, [this] { return performAutoSync("probe"); });
            // performAutoSync catches and reports its own sync failures, so a failed pass is not
            // reported a second time by the handler below.
            co_await std::move(run);
            co_return;
        }
        auto fetch = deps_.sync.fetchLatestServerSequence(mark->deviceId);
        const SyncMetadataQueryResult result = co_await std::move(fetch);
        if (!alive) {
            co_return;
        }
        // Only a real answer says the cloud is reachable again.
        deps_.sync.clearGenericIssue();
        noteServerAnswered();
        // No retry was waiting when this probe began. One that is set now was scheduled during the
        // waits by some other failure, and its step on the ladder must stand.
        if (!autoSyncRetryTimer_.isSet()) {
            autoSyncRetryCount_ = 0;
        }
        if (!result.row && deps_.sync.confirmAccount) {
            // This device has synced, yet the cloud holds no row at all (not even the salt):
            // more likely an account deleted on another device than an empty one.
            auto confirming = deps_.sync.confirmAccount();
            co_await std::move(confirming);
            co_return;
        }
        const std::optional<std::int64_t> remote = serverSequenceOf(result);
        // With 41 stored here and 42 on the server a pass runs; with 42 on both sides, or no
        // sequence in the answer, nothing more happens.
        if (remote && *mark->lastSyncSeq < *remote) {
            auto run = debugPerformanceProfiler().measure(
                "auto sync", {{"trigger", "probe"}}, [this] { return performAutoSync("probe"); });
            co_await std::move(run);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !alive) {
        co_return;
    }
    debugLog("Auto-sync probe error (non-critical): ", {}, failure);
    reportAutoSyncError(failure);
    // Only the general failure is worth repeating after a delay; an expired session or full
    // storage needs the user. A retry that is already waiting keeps its time.
    if (errorCodeOf(failure) == SyncErrorCode::syncFailed && !autoSyncRetryTimer_.isSet()) {
        scheduleAutoSyncRetry(true);
    }
}

// Runs one full pass, at most one at a time. Failures reach the retry ladder by two ways, as an
// error result from runSync or as an exception, and only the exception is reported from here.
Task<void> MainAppState::performAutoSync(std::string trigger) {
    if (autoSyncRunning_) {
        autoSyncProbeAfterPass_ = true;
        co_return;
    }
    const LifetimeToken alive = alive_.token();
    autoSyncRunning_ = true;
    autoSyncStartedAt_ = deps_.timers->now();
    // A failed pass that a realtime signal started while a retry waited leaves that retry (its
    // time and its step on the ladder) alone: signals must not turn the back-off into a loop.
    const bool keepsWaitingRetry = trigger == "realtime";
    // If the waiting retry fires during the pass, its slot is empty by the time the pass fails,
    // and a new retry is then scheduled even for a realtime trigger.
    const auto retryAfterFailure = [this, keepsWaitingRetry] {
        if (!(keepsWaitingRetry && autoSyncRetryTimer_.isSet())) {
            scheduleAutoSyncRetry(false);
        }
    };
    std::exception_ptr failure;
    try {
        // Tested here as well as by the callers, since a pass may start from a timer long after it
        // was scheduled. Closed gates or a missing password leave a waiting retry untouched and go
        // on to the closing steps.
        if (syncGatesOpen()) {
            auto hasPassword = deps_.sync.hasPassword();
            const bool saved = co_await std::move(hasPassword);
            std::optional<std::string> password;
            if (alive && saved) {
                auto getPassword = deps_.sync.getPassword();
                password = co_await std::move(getPassword);
            }
            if (alive && password) {
                auto pass = deps_.sync.runSync(*password);
                const AutoSyncResult result = co_await std::move(pass);
                if (alive) {
                    if (notificationsScheduler_) {
                        spawn(notificationsScheduler_->replan(), "notification replan");
                    }
                    // Any other outcome, success as well as an error such as full storage, ends
                    // the ladder; after such an error the periodic probe keeps running.
                    if (result.kind == AutoSyncResult::Kind::error &&
                        result.code == SyncErrorCode::syncFailed) {
                        retryAfterFailure();
                    } else {
                        clearAutoSyncRetry();
                    }
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The running flag is left alone here because the object that holds it may no longer exist.
    if (!alive) {
        co_return;
    }
    if (failure) {
        debugLog("Auto-sync error (non-critical): ", {}, failure);
        reportAutoSyncError(failure);
        if (errorCodeOf(failure) == SyncErrorCode::syncFailed) {
            retryAfterFailure();
        } else {
            clearAutoSyncRetry();
        }
    }
    // Lowered before the probe below, which would otherwise see a running pass, set the flag again
    // and return.
    autoSyncRunning_ = false;
    fireRecapAggregation();
    // Several requests made during the pass collapse into one probe. After a failure that left a
    // retry waiting, that probe returns at once and the retry takes over.
    if (std::exchange(autoSyncProbeAfterPass_, false)) {
        runAutoSyncProbe("after pass");
    }
}

void MainAppState::scheduleAutoSyncRetry(bool probeOnly) {
    autoSyncRetryTimer_.cancel();
    // The count is read before it is raised: counts 0, 1 and 2 wait 30, 60 and 120 s, and 3 or
    // more stay at 300 s. The clamp keeps the index inside the four delays.
    const auto index = static_cast<std::size_t>(std::clamp(autoSyncRetryCount_, 0, 3));
    ++autoSyncRetryCount_;
    autoSyncRetryTimer_.start(deps_.timers->oneShot(kRetryDelays[index], [this, probeOnly] {
        // Emptied before the probe starts, since performAutoSyncProbe returns while this slot is
        // set and the retry would do nothing.
        autoSyncRetryTimer_.clear();
        if (probeOnly) {
            runAutoSyncProbe("retry");
        } else {
            spawn(debugPerformanceProfiler().measure("auto sync", {{"trigger", "retry"}},
                                                     [this] { return performAutoSync("retry"); }),
                  "automatic sync retry");
        }
    }));
}

void MainAppState::clearAutoSyncRetry() {
    autoSyncRetryTimer_.cancel();
    autoSyncRetryCount_ = 0;
}

cloud_sync::SyncErrorCode MainAppState::errorCodeOf(const std::exception_ptr& error) const {
    try {
        return deps_.sync.errorCodeOf(error);
    } catch (...) {
        // An error that cannot be classed counts as the general failure and is therefore retried.
        // Nothing may escape here, because callers use this while already handling a failure.
        return SyncErrorCode::syncFailed;
    }
}

void MainAppState::reportAutoSyncError(const std::exception_ptr& error) {
    try {
        // Rethrown to recover its type: an expired session carries its own message and asks for a
        // new sign-in instead of showing a sync issue. Other exceptions fall through to the text
        // chosen below.
        std::rethrow_exception(error);
    } catch (const cloud_sync::SessionExpiredException& expired) {
        deps_.sync.requireReauth(expired.message());
        return;
    } catch (...) {
    }
    const SyncErrorCode code = errorCodeOf(error);
    // The cause in words: the server out of reach, an answer it could not read, and so on.
    std::string message = cloud_sync::syncFailureText(error);
    if (code == SyncErrorCode::quotaExceeded) {
        message = kStorageFull;
    } else if (code == SyncErrorCode::sessionExpired) {
        message = kSessionExpired;
    }
    deps_.sync.reportIssue(message, code == SyncErrorCode::quotaExceeded);
}

void MainAppState::startSyncWatcher() {
    if (!syncGatesOpen() || syncWatcherStarted_) {
        return;
    }
    try {
        deps_.sync.startWatcher();
        // Set only after the start succeeded, so after a throw the next resume tries again.
        syncWatcherStarted_ = true;
    } catch (...) {
        debugLog("❌ Failed to start SyncWatcher: ", {}, std::current_exception());
    }
}

void MainAppState::stopSyncWatcher(bool clearPendingState) {
    // The triggers stop even when the watcher was never started, so this call also ends automatic
    // probes and retries.
    stopAutoSyncTriggers();
    if (!syncWatcherStarted_) {
        return;
    }
    try {
        deps_.sync.stopWatcher(clearPendingState);
        // A throwing stop leaves the flag set, so a later call tries to stop the watcher again.
        syncWatcherStarted_ = false;
    } catch (...) {
        debugLog("❌ Failed to stop SyncWatcher: ", {}, std::current_exception());
    }
}

}  // namespace kestrova::app
