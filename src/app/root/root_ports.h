// The root state's view of the rest of the application. The shell modules and the subsystems are
// reached only through these ports. None has a default: the composition sets each one, and the
// root's composition check (root_composition.h) names every port left unset when it starts.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/async/unique_function.h"
#include "core/error_report/error_report_upload.h"
#include "features/cloud_sync/models/sync_enums.h"
#include "services/backend/backend_transport.h"

namespace kestrova::app {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

struct SignedInUser {
    std::string id;
    std::string email;
    friend bool operator==(const SignedInUser&, const SignedInUser&) = default;
};

// What the root knows of the account and sync switches. The start-up code pushes each change in
// through the MainAppState setters.
struct AccountSnapshot {
    std::optional<SignedInUser> user;
    std::optional<bool> cloudSyncEnabled;  // none while loading: counts as on
    bool cloudSyncAllowed = false;
    std::optional<bool> initialSyncCompleted;  // none while loading: counts as not completed
    bool accountMismatch = false;
    bool syncUsageLoading = false;
    cloud_sync::CloudSyncLegalGate legalGate = cloud_sync::CloudSyncLegalGate::signedOut;
};

// The outcome of one automatic sync pass.
struct AutoSyncResult {
    enum class Kind { success, conflict, error };
    Kind kind = Kind::success;
    int itemsSynced = 0;
    int conflicts = 0;
    std::string message;
    cloud_sync::SyncErrorCode code = cloud_sync::SyncErrorCode::syncFailed;  // errors only
};

// The answer of the server-sequence query: the newest row written by another device (or by
// nobody), with "server_seq" and "updated_at"; none when there is no such row.
struct SyncMetadataQueryResult {
    std::optional<backend::Json> row;
};

// The local side of the probe: the single sync_metadata row's device id and download cursor.
struct LocalSyncMark {
    std::string deviceId;
    std::optional<std::int64_t> lastSyncSeq;
};

// Signals from other devices that something changed; the trigger runs at most once per window.
class RealtimeSignals {
  public:
    virtual ~RealtimeSignals() = default;
    virtual void subscribe(const std::string& userId) = 0;
    virtual void stop() = 0;
    // Called on each join after the first: the connection came back after an outage.
    virtual void setRejoinTrigger(std::function<void()> rejoined) = 0;
    // Called when the server ended the channel (the socket staying up): the account behind it
    // may be gone. Unimplemented: never called.
    virtual void setEndTrigger(std::function<void()> /*ended*/) {}
};

struct SyncPorts {
    // The local-change watcher. start and stop may throw; the root retries on the next trigger.
    std::function<void()> startWatcher;
    std::function<void(bool clearPendingState)> stopWatcher;
    std::function<Task<void>()> flushWatcher;
    // One full pass with the encryption password.
    std::function<Task<AutoSyncResult>(std::string password)> runSync;
    // Whether any pass runs now: the user's own ("Sync now") as well as an automatic one.
    std::function<bool()> passRunning;
    std::function<Task<bool>()> hasPassword;
    std::function<Task<std::optional<std::string>>()> getPassword;
    // The cheap probe; see fetchLatestServerSequence for the backend form.
    std::function<Task<SyncMetadataQueryResult>(std::string excludingWriterDeviceId)>
        fetchLatestServerSequence;
    // Null: no realtime channel.
    std::function<std::unique_ptr<RealtimeSignals>(std::function<void()> trigger,
                                                   std::chrono::milliseconds window)>
        makeRealtimeSignals;
    // None: no answer or no handler, which counts as not saving power.
    std::function<Task<std::optional<bool>>()> isPowerSaving;
    std::function<cloud_sync::SyncErrorCode(const std::exception_ptr&)> errorCodeOf;
    // The sync indicator.
    std::function<void(std::string message)> requireReauth;
    std::function<void(std::string message, bool userVisible)> reportIssue;
    std::function<void()> clearGenericIssue;
    // The server answered again: the watcher's rows backed off after failures go up now.
    std::function<Task<void>()> serverAnswered;
    // Asks whether the signed-in account still exists and, when it is gone (deleted on another
    // device), says so and lets go of it. Unset: not asked.
    std::function<Task<void>()> confirmAccount;
    // This device's bookkeeping row (device id, download cursor). Unset: read from the database.
    std::function<Task<std::optional<LocalSyncMark>>()> readSyncMark;
    // Gives rows without a sync id theirs; the start-up runs it on a database that never synced
    // (no bookkeeping row) before it makes that row. Unset: nothing to do.
    std::function<Task<void>()> backfillSyncIds;
};

class NotificationScheduler {
  public:
    virtual ~NotificationScheduler() = default;
    virtual Task<void> replan() = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
};

class DailyRecall {
  public:
    virtual ~DailyRecall() = default;
    // Reconciles with its preferences and plans the next recall, unless disposed.
    virtual void start() = 0;
    virtual void pause() = 0;
    virtual void dispose() = 0;
};

// Services the start-up chores and lifecycle reactions reach.
struct RootServices {
    std::function<void(AppLifecycleState)> reportLifecycleToVault;
    std::function<void()> bringUpAiRunCoordinator;
    std::function<void()> bringUpCompanionSync;
    // A sweep for files of other devices' notes on return to the app. The sync engine builds its
    // prefetcher with the pass and sweeps after each one, so the start needs no port of its own.
    std::function<void()> requestMediaPrefetch;
    // Started by the chores; a null answer: none.
    std::function<std::shared_ptr<NotificationScheduler>()> startNotificationScheduler;
    std::function<std::shared_ptr<DailyRecall>()> dailyRecall;
    std::function<Task<void>()> runRecapAggregation;
    // The welcome notes of a first start and the one-time body migration (root_services.h).
    std::function<Task<bool>()> seedWelcomeNotes;
    std::function<Task<void>()> runMarkdownMigration;
    // Runs the notes' delayed backlink relabels now and waits for their writes.
    std::function<Task<void>()> flushPendingRelabels;
    // Where the model folders live; the per-folder storage hook has nothing to do on Linux.
    std::function<void()> prepareModelFolders;
    // Calls back once the notes have been read at start (the home list's first load worked).
    // While they cannot be read (a damaged file), not until a later load works: the root's
    // writes wait for it, so a database found damaged gets none before the user chose.
    std::function<void(UniqueFunction<void()>)> whenNotesReadable;
};

// The theme session follows the desktop's light or dark preference itself: it needs no port here.
struct AccountPorts {
    // A change of user drops the mismatch the previous one left for the prompt.
    std::function<void()> clearAccountMismatch;
    // The first user and each change of user: notes kept from before ownership was recorded get
    // the account last asked to sync here as their owner, before a prompt for the new account
    // can name that one (the sync engine's owner guard).
    std::function<void()> rememberLastAccount;
    std::function<void()> invalidateSyncUsage;
    std::function<void()> invalidateLegalStatus;
};

struct NavigationPort {
    std::function<std::optional<std::string>()> currentLocation;
    std::function<void(std::string location)> push;
    // The location that start-up deferred; taking it clears it.
    std::function<std::optional<std::string>()> takeDeferredLocation;
};

// The three root-level prompts (their own module runs them, with their retry timers).
struct RootPromptsPort {
    std::function<void()> maybePromptLegalAcceptance;
    std::function<void()> showAccountMismatchPrompt;
    std::function<void()> onErrorReportConsentNeeded;
    // A change of user: the same documents may be asked for again.
    std::function<void()> forgetLegalPromptKey;
    // Cancels the prompts' own retry timers (root disposal).
    std::function<void()> cancelPending;
};

// What the root needs of the app-wide error reporter.
class RootErrorReporter {
  public:
    using AccountSource = std::function<std::optional<error_report::ErrorReportAccount>()>;
    virtual ~RootErrorReporter() = default;
    // An empty source detaches it.
    virtual void setAccountSource(AccountSource source) = 0;
    // Called when the consent-needed flag changes; an empty listener removes it.
    virtual void setConsentListener(std::function<void()> listener) = 0;
    virtual void onAppResumed() = 0;
};

}  // namespace kestrova::app
