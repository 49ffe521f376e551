/*
 * Runs the root's life from first frame to disposal: it hooks uncaught errors, starts the delayed
 * chores, and turns account changes into starting or stopping sync. Construction installs the
 * hooks and queues the first-frame work, which arms a timer for the start-up chores; those in turn
 * arm the later upkeep timers. Account setters store their value at once, but the sync reactions
 * wait until the chores have begun. Callbacks that may outlive the object check a token, while
 * timers are cancelled in disposal. Background tasks are spawned with their failures logged.
 */
#include "app/root/main_app_state.h"

#include <exception>
#include <utility>

#include "app/root/root_composition.h"
#include "core/async/frame.h"
#include "core/async/main_loop.h"
#include "core/log/debug_log.h"
#include "db/query/errors.h"
#include "db/tables/sync_metadata.h"

namespace kestrova::app {

namespace {

// Each chore catches its own failure, so one that fails never keeps the next from running.
template <typename Fn>
void runChore(const char* failureText, Fn&& fn) noexcept {
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        debugLog(failureText, {}, std::current_exception());
    }
}

// Drops the result so that a task yielding a bool fits awaitLogged, which takes only void tasks.
Task<void> discardBool(Task<bool> task) {
    (void)co_await std::move(task);
}

// The text is taken by value because the task may still be suspended after the caller's string is
// gone.
Task<void> awaitLogged(Task<void> work, std::string failureText) {
    try {
        co_await std::move(work);
    } catch (...) {
        debugLog(failureText, {}, std::current_exception());
    }
}

// A free function that holds the database itself and touches no root state. Reclaiming reports its
// failures instead of throwing, so the optimisation follows either way.
Task<void> upkeepThenOptimize(std::shared_ptr<db::AppDatabase> database, UpkeepPolicy policy) {
    auto reclaim = reclaimDatabaseSpace(database, UpkeepMoment::live, policy);
    (void)co_await std::move(reclaim);
    // The first optimisation runs even when the root went away meanwhile: the database stays.
    auto optimize = optimizeDatabase(database);
    co_await std::move(optimize);
}

}  // namespace

MainAppState::MainAppState(RootDependencies deps, AccountSnapshot initial)
    : deps_(std::move(deps)), account_(std::move(initial)) {
    // Checked before the default below is filled in, so the check sees the ports as the caller
    // left them.
    unsetPorts_ = checkRootComposition(deps_, deps_.strictComposition);
    if (!deps_.afterFirstFrame) {
        deps_.afterFirstFrame = [](UniqueFunction<void()> fn) { afterFrame(std::move(fn)); };
    }
    autoSyncStartedAt_ = deps_.timers->now();
    if (deps_.installErrorHook) {
        installErrorHook();
    }
    attachErrorReporter();
    deps_.afterFirstFrame([this, alive = alive_.token()] {
        if (alive) {
            onFirstFrame();
        }
    });
    // The account state as subscriptions that fire at once: only the user listener acts before
    // the chores.
    onUserChanged(std::nullopt);
}

MainAppState::~MainAppState() {
    dispose();
}

namespace {

// An exception_ptr reveals its type only when rethrown. The pointer must not be null, as
// rethrowing a null one is undefined.
bool isDatabaseClosedError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const db::DatabaseClosedError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

void MainAppState::installErrorHook() {
    // The handler needs the one it replaces, but that is known only once the new one is installed.
    // Both share this box, which the assignment fills with the returned handler. The recovery is
    // held weakly, so the hook does not prolong its life.
    auto previous = std::make_shared<UncaughtErrorHandler>();
    std::weak_ptr<db::DatabaseLockRecovery> recovery = deps_.lockRecovery;
    *previous = setUncaughtErrorHandler(
        [previous, recovery](std::exception_ptr error, std::string_view context) {
            if (isDatabaseClosedError(error)) {
                // A database closed on purpose (a wipe, a sign-out, a reopen): work that still
                // held the old one ends here, which is no fault to report to the user.
                debugLog("Work on a closed database ended: ", {}, error);
                return;
            }
            // Recording the failure does not end the handling: a lock error still goes on to the
            // previous handler below.
            if (db::isDatabaseLockedError(error)) {
                // The recovery lives on the main thread; the error may come from anywhere.
                runOnMain([recovery, error] {
                    if (const auto lock = recovery.lock()) {
                        spawn(lock->recordFailure(error), "database lock recovery");
                    }
                });
            }
            if (*previous) {
                (*previous)(error, context);
            } else {
                debugLog("Uncaught error: ", {}, error);
            }
        });
    previousErrorHandler_ = *previous;
    errorHookInstalled_ = true;
}

void MainAppState::attachErrorReporter() {
    if (!deps_.errorReporter) {
        return;
    }
    // The reporter can ask after the root is gone, so the token is checked before any member is
    // read, and the answer is then an unknown account.
    deps_.errorReporter->setAccountSource(
        [this, alive = alive_.token()]() -> std::optional<error_report::ErrorReportAccount> {
            if (!alive) {
                return error_report::ErrorReportAccount::unknown();
            }
            const bool signedIn = account_.user.has_value();
            // For a signed-in user there is no answer until both the usage and the legal check
            // have settled, so cloudSyncAllowed is not passed on too early. A signed-out user gets
            // an answer at once.
            if (signedIn && (account_.syncUsageLoading ||
                             account_.legalGate == cloud_sync::CloudSyncLegalGate::checking)) {
                return std::nullopt;
            }
            return error_report::ErrorReportAccount{signedIn, account_.cloudSyncAllowed};
        });
    deps_.errorReporter->setConsentListener(deps_.prompts.onErrorReportConsentNeeded);
    // The listener hears only later changes, so this direct call covers a consent that was already
    // needed when it was attached.
    deps_.prompts.onErrorReportConsentNeeded();
}

void MainAppState::onFirstFrame() {
    // The root writes nothing before the notes have been read: a database that start-up found
    // damaged gets no write before the user chose what to do about it.
    deps_.services.whenNotesReadable([this, alive = alive_.token()] {
        if (!alive) {
            return;
        }
        spawn(awaitLogged(discardBool(deps_.services.seedWelcomeNotes()),
                          "Welcome notes not written: "),
              "welcome notes");
    });
    restoreDeferredLocation();
    // The chores wait for both the delay and readable notes. Disposal cancels the timer, so its
    // callback uses this directly; no handle is kept for the inner callback, which therefore
    // checks the token.
    startupChoresTimer_.start(deps_.timers->oneShot(kStartupChoresDelay, [this] {
        startupChoresTimer_.clear();
        deps_.services.whenNotesReadable([this, alive = alive_.token()] {
            if (alive) {
                runStartupChores();
            }
        });
    }));
    runChore("⚠️ Could not find the model folders: ", deps_.services.prepareModelFolders);
}

void MainAppState::restoreDeferredLocation() {
    if (deferredRouteRestored_) {
        return;
    }
    // Set before the attempt, so a failed restore is not tried again.
    deferredRouteRestored_ = true;
    runChore("Failed to restore deferred navigation route: ", [this] {
        const std::optional<std::string> location = deps_.navigation.takeDeferredLocation();
        // Nothing is pushed when the stored location is already showing, which would open the same
        // page twice.
        if (!location || deps_.navigation.currentLocation() == location) {
            return;
        }
        deps_.navigation.push(*location);
    });
}

void MainAppState::runStartupChores() {
    if (!isMounted()) {
        return;
    }
    // Set before any chore runs: from here on the setters start and stop sync themselves. Until
    // now they only stored their values, and the calls below act on whatever those have become.
    startupChoresDone_ = true;
    runChore("AI run coordinator not started: ", deps_.services.bringUpAiRunCoordinator);
    runChore("Companion sync not started: ", deps_.services.bringUpCompanionSync);
    spawn(ensureBookkeepingRow(deps_.database(), deps_.sync.backfillSyncIds),
          "sync bookkeeping row");
    if (signedInUserId()) {
        rememberLastAccount();
    }
    if (const auto userId = signedInUserId()) {
        scheduleAutoSync({.force = true, .userId = *userId});
    }
    startSyncWatcher();
    scheduleAutoSync();
    legalUsageRefreshTimer_.start(
        deps_.timers->periodic(kLegalUsageRefreshInterval, [this] { refreshLegalAndUsage(); }));
    runChore("Notifications not started: ",
             [this] { notificationsScheduler_ = deps_.services.startNotificationScheduler(); });
    runChore("Daily recall not started: ", [this] {
        recallService_ = deps_.services.dailyRecall();
        if (recallService_) {
            recallService_->start();
        }
    });
    requestRecapAggregation();
    runChore("Legal prompt failed: ", deps_.prompts.maybePromptLegalAcceptance);
    markdownMigrationTimer_.start(
        deps_.timers->oneShot(kMarkdownMigrationDelay, [this] { onMarkdownMigrationTimer(); }));
    databaseUpkeepTimer_.start(deps_.timers->oneShot(kUpkeepDelay, [this] { onUpkeepTimer(); }));
}

// Database and backfill come by value, so the task owns what it needs across its suspensions
// without relying on the root.
Task<void> MainAppState::ensureBookkeepingRow(std::shared_ptr<db::AppDatabase> database,
                                              std::function<Task<void>()> backfillSyncIds) {
    try {
        // A read that touches no table opens (and, on a first run, creates) the database.
        auto ping = database->customSelect("SELECT 1");
        (void)co_await std::move(ping);
        auto read = database->customSelect("SELECT id FROM sync_metadata LIMIT 1");
        const auto rows = co_await std::move(read);
        if (!rows.empty()) {
            co_return;
        }
        // A database that never synced: its rows get their sync ids now, before the row that
        // marks it as known is made (a failed backfill leaves the row for the next start).
        if (backfillSyncIds) {
            auto backfilling = backfillSyncIds();
            co_await std::move(backfilling);
        }
        auto ensure = db::ensureSyncMetadata(*database);
        (void)co_await std::move(ensure);
    } catch (...) {
        debugLog("❌ Sync bookkeeping row not made: ", {}, std::current_exception());
    }
}

// Polls only for a signed-in user who may not sync yet; once syncing is allowed, the periodic call
// returns here. The legal status is asked for again only when it was unavailable, the usage each
// time.
void MainAppState::refreshLegalAndUsage() {
    if (!isMounted() || !account_.user || account_.cloudSyncAllowed) {
        return;
    }
    if (account_.legalGate == cloud_sync::CloudSyncLegalGate::unavailable) {
        deps_.account.invalidateLegalStatus();
    }
    deps_.account.invalidateSyncUsage();
}

void MainAppState::requestRecapAggregation() {
    // A repeated request does not queue a second run: it keeps the one pending flag and restarts
    // the wait. A sync switch whose value is not known yet counts as on, so it waits too.
    recapAggregationPending_ = true;
    recapAggregationTimer_.cancel();
    if (account_.user && account_.cloudSyncEnabled.value_or(true)) {
        // Lets an automatic sync land first; its end fires the request earlier.
        recapAggregationTimer_.start(deps_.timers->oneShot(kRecapWaitForSync, [this] {
            recapAggregationTimer_.clear();
            fireRecapAggregation();
        }));
        return;
    }
    fireRecapAggregation();
}

void MainAppState::fireRecapAggregation() {
    if (!recapAggregationPending_) {
        return;
    }
    // The flag is cleared before the work starts. If the end of a sync fires first, the timer is
    // cancelled, and a later call finds nothing pending.
    recapAggregationPending_ = false;
    recapAggregationTimer_.cancel();
    spawn(awaitLogged(deps_.services.runRecapAggregation(), "Recap aggregation failed: "),
          "recap aggregation");
}

void MainAppState::onMarkdownMigrationTimer() {
    markdownMigrationTimer_.clear();
    if (!isMounted()) {
        return;
    }
    // Any pass, the user's "Sync now" too: a first download still running converts every note it
    // brought beside the pass, on the same database worker and with a hold of its own on the lists.
    if (autoSyncRunning_ || deps_.sync.passRunning()) {
        // The retry reuses the same slot, so disposal cancels it too, and each try repeats the
        // checks above.
        markdownMigrationTimer_.start(
            deps_.timers->oneShot(kMarkdownMigrationRetry, [this] { onMarkdownMigrationTimer(); }));
        return;
    }
    spawn(awaitLogged(deps_.services.runMarkdownMigration(),
                      "❌ Failed to migrate markdown thoughts: "),
          "markdown migration");
}

void MainAppState::onUpkeepTimer() {
    databaseUpkeepTimer_.clear();
    if (!isMounted()) {
        return;
    }
    spawn(upkeepThenOptimize(deps_.database(), deps_.upkeep), "database upkeep");
    // The first tick comes a full interval from now; the first optimisation belongs to the upkeep
    // task just spawned. The database is asked for at each tick instead of being kept.
    optimizeTimer_.start(deps_.timers->periodic(kOptimizeInterval, [this] {
        if (isMounted()) {
            spawn(optimizeDatabase(deps_.database()), "query planner optimisation");
        }
    }));
}

void MainAppState::rememberLastAccount() {
    if (deps_.account.rememberLastAccount) {
        runChore("Could not record the notes' last account: ", deps_.account.rememberLastAccount);
    }
}

void MainAppState::setCurrentUser(std::optional<SignedInUser> user) {
    // The new user is stored before the reaction runs, because onUserChanged reads the next user
    // from account_ and gets only the old one as an argument.
    std::optional<SignedInUser> previous = std::exchange(account_.user, std::move(user));
    onUserChanged(previous);
}

void MainAppState::onUserChanged(const std::optional<SignedInUser>& previous) {
    const auto previousId = previous ? std::optional(previous->id) : std::nullopt;
    const auto nextId = signedInUserId();
    // Compared by id, so new details for the same user change nothing here. The constructor passes
    // no previous user: an initial user then counts as a change from nobody, while a signed-out
    // start counts as none.
    const bool idsDiffer = previousId != nextId;
    if (idsDiffer) {
        deps_.prompts.forgetLegalPromptKey();
        deps_.account.invalidateSyncUsage();
        if (previous) {
            deps_.account.clearAccountMismatch();
        }
    }
    if (!startupChoresDone_) {
        return;  // the start-up chores record the first user's notes' owner
    }
    if (idsDiffer) {
        rememberLastAccount();
    }
    // Only signing in from nobody or signing out to nobody takes a branch here.
    if (!previous && nextId) {
        startSyncWatcher();
        scheduleAutoSync({.force = true, .userId = nextId});
        deps_.prompts.maybePromptLegalAcceptance();
    } else if (previous && !nextId) {
        stopSyncWatcher();
        lastAutoSyncUserId_.reset();
    }
}

// Shared by the two optional switches, whose callers first replace an unknown value by its
// default, so loading a value equal to that default is no change.
void MainAppState::onSyncSwitchChanged(bool previous, bool next) {
    if (!startupChoresDone_ || previous == next) {
        return;
    }
    if (next) {
        startSyncWatcher();
        scheduleAutoSync({.force = true, .userId = std::nullopt});
    } else {
        stopSyncWatcher();
    }
}

void MainAppState::setCloudSyncEnabled(std::optional<bool> enabled) {
    // Unknown counts as on: going from unknown to true does nothing, and from unknown to false
    // stops the watcher.
    const bool previous = account_.cloudSyncEnabled.value_or(true);
    account_.cloudSyncEnabled = enabled;
    onSyncSwitchChanged(previous, enabled.value_or(true));
}

void MainAppState::setHasCompletedInitialSync(std::optional<bool> completed) {
    // Unknown counts as not completed, the opposite of the switch above: going from unknown to
    // true starts the watcher and forces a sync, and from unknown to false does nothing.
    const bool previous = account_.initialSyncCompleted.value_or(false);
    account_.initialSyncCompleted = completed;
    onSyncSwitchChanged(previous, completed.value_or(false));
}

void MainAppState::setCloudSyncAllowed(bool allowed) {
    const bool previous = std::exchange(account_.cloudSyncAllowed, allowed);
    if (!startupChoresDone_ || previous == allowed) {
        return;
    }
    if (allowed) {
        startSyncWatcher();
        scheduleAutoSync({.force = true, .userId = std::nullopt});
    } else {
        stopSyncWatcher();
    }
}

void MainAppState::setAccountMismatch(bool present) {
    // The old value is not compared, so each call with true asks for the prompt again, even before
    // the start-up chores.
    account_.accountMismatch = present;
    if (present) {
        deps_.prompts.showAccountMismatchPrompt();
    }
}

void MainAppState::setSyncUsageLoading(bool loading) {
    // Only stored: the account source reads it the next time the reporter asks.
    account_.syncUsageLoading = loading;
}

void MainAppState::setLegalGate(cloud_sync::CloudSyncLegalGate gate) {
    account_.legalGate = gate;
}

void MainAppState::dispose() {
    if (disposed_) {
        return;
    }
    // Set first, so a second call returns at once, be it from the destructor or from something
    // stopped below. Each service stops in a chore of its own, so one that throws does not keep
    // the rest from being torn down.
    disposed_ = true;
    if (notificationsScheduler_) {
        runChore("Notifications not stopped: ", [this] { notificationsScheduler_->stop(); });
    }
    if (recallService_) {
        runChore("Daily recall not disposed: ", [this] { recallService_->dispose(); });
    }
    stopSyncWatcher();
    if (realtimeSignals_) {
        runChore("Realtime signals not stopped: ", [this] { realtimeSignals_->stop(); });
    }
    // The timer callbacks above capture this without a token, so cancelling is what keeps them
    // from reaching a destroyed root. A new slot needs cancelling here too.
    for (TimerSlot* slot : {&autoSyncProbeTimer_, &resumeCatchUpTimer_, &autoSyncRetryTimer_,
                            &recapAggregationTimer_, &startupChoresTimer_, &markdownMigrationTimer_,
                            &databaseUpkeepTimer_, &optimizeTimer_, &backgroundFlushTimer_}) {
        slot->cancel();
    }
    if (deps_.errorReporter) {
        deps_.errorReporter->setConsentListener({});
        deps_.errorReporter->setAccountSource({});
    }
    legalUsageRefreshTimer_.cancel();
    runChore("Prompt timers not cancelled: ", deps_.prompts.cancelPending);
    if (errorHookInstalled_) {
        // Puts back the handler found at installation, so hooks set on top of this one have to be
        // removed before it.
        setUncaughtErrorHandler(std::move(previousErrorHandler_));
        errorHookInstalled_ = false;
    }
    alive_.dispose();
}

}  // namespace kestrova::app
