// MainAppState: the application's root state, created once when start-up has finished and kept
// for the life of the window. It owns the app-wide timers (start-up chores, automatic sync probes
// and retries, the legal and usage refresh, recaps, the one-time body migration, database
// upkeep), reacts to the lifecycle, to sign-in and to the sync switches, forwards locked-database
// errors to the lock recovery, and decides when the cloud sync runs by itself. Everything runs on
// the main thread; work that waits checks afterwards that the root is still there, and lifecycle
// work also that no other lifecycle change happened meanwhile.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/root/database_upkeep.h"
#include "app/root/root_composition.h"
#include "app/root/root_ports.h"
#include "app/root/timer_source.h"
#include "core/async/lifetime_guard.h"
#include "core/async/task.h"
#include "core/async/unique_function.h"
#include "core/platform/error_hooks.h"
#include "db/app_database.h"
#include "db/lock_recovery/database_lock_recovery.h"

namespace kestrova::app {

struct RootDependencies {
    // Required. Read anew for every use: lock recovery may replace the open database.
    std::function<std::shared_ptr<db::AppDatabase>()> database;
    std::shared_ptr<TimerSource> timers = mainLoopTimerSource();
    std::shared_ptr<db::DatabaseLockRecovery> lockRecovery;  // null: none
    std::unique_ptr<RootErrorReporter> errorReporter;        // null: none
    SyncPorts sync;
    RootServices services;
    AccountPorts account;
    NavigationPort navigation;
    RootPromptsPort prompts;
    // Arranges a callback after the first rendered frame. Unset: the frame scheduler of the core.
    std::function<void(UniqueFunction<void()>)> afterFirstFrame;
    // Chains the locked-database forwarding in front of the uncaught-error handler.
    bool installErrorHook = true;
    // An unset port stops the start (see root_composition.h); off, it is logged and made inert.
    bool strictComposition = kStrictRootComposition;
    UpkeepPolicy upkeep;
};

// The arguments of one scheduling of automatic sync.
struct AutoSyncRequest {
    bool force = false;
    bool probeOnly = false;
    std::string trigger = "schedule";
    std::optional<std::string> userId;
};

class MainAppState {
  public:
    using Ms = std::chrono::milliseconds;
    static constexpr Ms kStartupChoresDelay{2'000};
    static constexpr Ms kProbeInterval{300'000};
    static constexpr Ms kResumeCatchUpDelay{8'000};
    static constexpr Ms kLegalUsageRefreshInterval{300'000};
    static constexpr Ms kRecapWaitForSync{15'000};
    static constexpr Ms kMarkdownMigrationDelay{8'000};
    static constexpr Ms kMarkdownMigrationRetry{15'000};
    static constexpr Ms kUpkeepDelay{60'000};
    static constexpr Ms kOptimizeInterval{21'600'000};
    static constexpr Ms kRealtimeWindow{750};
    static constexpr Ms kBackgroundFlushDelay{400};
    static constexpr std::array<Ms, 4> kRetryDelays{Ms{30'000}, Ms{60'000}, Ms{120'000},
                                                    Ms{300'000}};
    static constexpr const char* kGenericSyncFailure =
        "Background sync failed. Click the cloud icon to retry.";
    static constexpr const char* kSessionExpired = "Your session expired. Please sign in again.";
    static constexpr const char* kStorageFull =
        "Cloud sync is full. Deleting notes or files on this device frees space on the next "
        "sync.";

    // Runs the creation steps: error hook, error reporter, first-frame callback, and the
    // initial values of the account state (as subscriptions that fire at once).
    MainAppState(RootDependencies deps, AccountSnapshot initial);
    ~MainAppState();
    MainAppState(const MainAppState&) = delete;
    MainAppState& operator=(const MainAppState&) = delete;

    // Platform notifications.
    void didChangeLifecycle(AppLifecycleState state);
    // The window closes: runs pending note writes and uploads now, without the background delay.
    Task<void> flushBeforeQuit();
    // Stops everything the root started. Idempotent; the destructor calls it.
    void dispose();

    // Changes of the app-wide account state.
    void setCurrentUser(std::optional<SignedInUser> user);
    void setCloudSyncEnabled(std::optional<bool> enabled);
    void setCloudSyncAllowed(bool allowed);
    void setHasCompletedInitialSync(std::optional<bool> completed);
    void setAccountMismatch(bool present);
    void setSyncUsageLoading(bool loading);
    void setLegalGate(cloud_sync::CloudSyncLegalGate gate);

    // Automatic sync (also reachable for the start-up wiring and tests).
    void scheduleAutoSync(AutoSyncRequest request = {});
    void runAutoSyncProbe(std::string trigger);
    Task<void> performAutoSync(std::string trigger);
    void requestRecapAggregation();

    // State, for the shell and tests.
    bool isMounted() const noexcept { return alive_.isAlive(); }
    bool startupChoresDone() const noexcept { return startupChoresDone_; }
    int lifecycleGeneration() const noexcept { return lifecycleGeneration_; }
    std::optional<AppLifecycleState> lifecycleState() const noexcept { return lifecycle_; }
    bool syncWatcherStarted() const noexcept { return syncWatcherStarted_; }
    bool autoSyncRunning() const noexcept { return autoSyncRunning_; }
    int autoSyncRetryCount() const noexcept { return autoSyncRetryCount_; }
    bool autoSyncRetryPending() const noexcept { return autoSyncRetryTimer_.isSet(); }
    bool autoSyncProbeArmed() const noexcept { return autoSyncProbeTimer_.isActive(); }
    const std::optional<std::string>& lastAutoSyncUserId() const noexcept {
        return lastAutoSyncUserId_;
    }
    bool recapAggregationPending() const noexcept { return recapAggregationPending_; }
    const AccountSnapshot& account() const noexcept { return account_; }
    // The ports the composition check found unset (empty in a sound composition).
    const std::vector<std::string>& unsetPorts() const noexcept { return unsetPorts_; }

  private:
    // Creation and chores (main_app_state.cpp).
    void installErrorHook();
    void attachErrorReporter();
    void onFirstFrame();
    void restoreDeferredLocation();
    void runStartupChores();
    void refreshLegalAndUsage();
    void fireRecapAggregation();
    void onMarkdownMigrationTimer();
    void onUpkeepTimer();
    static Task<void> ensureBookkeepingRow(std::shared_ptr<db::AppDatabase> database,
                                           std::function<Task<void>()> backfillSyncIds);
    void onUserChanged(const std::optional<SignedInUser>& previous);
    void rememberLastAccount();
    void onSyncSwitchChanged(bool previous, bool next);

    // Lifecycle (main_app_state_lifecycle.cpp).
    void onResumed();
    void pauseServices();
    void flushSyncOnBackground();
    Task<void> runBackgroundFlush(int generation);
    Task<void> pauseIfPowerSaving();

    // Automatic sync (main_app_state_sync.cpp).
    std::optional<std::string> signedInUserId() const;
    bool syncGatesOpen() const;
    void restartProbeTimer();
    void startRealtimeSignals(const std::string& userId);
    void stopAutoSyncTriggers();
    void catchUpAfterRejoin();
    void onRealtimeSignal();
    void confirmAccount(const char* why);
    void noteServerAnswered();
    Task<void> performAutoSyncProbe();
    void scheduleAutoSyncRetry(bool probeOnly);
    void clearAutoSyncRetry();
    void reportAutoSyncError(const std::exception_ptr& error);
    cloud_sync::SyncErrorCode errorCodeOf(const std::exception_ptr& error) const;
    void startSyncWatcher();
    void stopSyncWatcher(bool clearPendingState = true);
    Task<std::optional<LocalSyncMark>> readSyncMark();

    RootDependencies deps_;
    std::vector<std::string> unsetPorts_;
    AccountSnapshot account_;
    LifetimeGuard alive_;
    bool disposed_ = false;

    bool startupChoresDone_ = false;
    int lifecycleGeneration_ = 0;
    std::optional<AppLifecycleState> lifecycle_;
    bool syncWatcherStarted_ = false;
    bool autoSyncRunning_ = false;
    // Asked for while a pass ran: that pass may have read the cloud before the change it signals.
    bool autoSyncProbeAfterPass_ = false;
    Ms autoSyncStartedAt_{0};
    int autoSyncRetryCount_ = 0;
    std::optional<std::string> lastAutoSyncUserId_;
    bool recapAggregationPending_ = false;
    bool deferredRouteRestored_ = false;
    bool errorHookInstalled_ = false;
    UncaughtErrorHandler previousErrorHandler_;

    std::shared_ptr<NotificationScheduler> notificationsScheduler_;
    std::shared_ptr<DailyRecall> recallService_;
    std::unique_ptr<RealtimeSignals> realtimeSignals_;

    TimerSlot startupChoresTimer_;
    TimerSlot autoSyncProbeTimer_;
    TimerSlot autoSyncRetryTimer_;
    TimerSlot resumeCatchUpTimer_;
    TimerSlot legalUsageRefreshTimer_;
    TimerSlot recapAggregationTimer_;
    TimerSlot markdownMigrationTimer_;
    TimerSlot databaseUpkeepTimer_;
    TimerSlot optimizeTimer_;
    TimerSlot backgroundFlushTimer_;
};

}  // namespace kestrova::app
