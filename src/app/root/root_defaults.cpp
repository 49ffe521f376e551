#include "app/root/root_defaults.h"

#include <chrono>
#include <memory>

#include "app/root/main_app_state.h"
#include "core/async/frame.h"
#include "core/async/timer.h"
#include "core/platform/app_directories.h"
#include "core/platform/memory_release.h"
#include "notes/services/markdown_migration_service.h"
#include "notes/welcome/welcome_notes.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::app {

namespace {

Task<void> nothing() {
    co_return;
}

// The parameter is taken by value because a coroutine copies it into its frame. Callers pass
// temporaries, and a reference could dangle once the call returned.
template <typename T>
Task<T> value(T v) {
    co_return v;
}

// `signedIn` is settled before the task is made, so a sign-in while the seeder runs does not
// change its answer. The database pointer and the seeder both live in this frame until the await
// ends, which keeps the database alive under the seeder.
Task<bool> seedWelcomeNotes(std::shared_ptr<db::AppDatabase> database, bool signedIn) {
    notes::WelcomeNotesSeeder seeder(
        *database, std::make_shared<notes::FileWelcomeNotesMarker>(&applicationSupportDirectory),
        [signedIn] { return value(signedIn); });
    auto seed = seeder.seedIfNeeded();
    co_return co_await std::move(seed);
}

Task<void> migrateBodies(std::shared_ptr<db::AppDatabase> database) {
    notes::MarkdownMigrationService service(*database);
    auto run = service.run();
    const notes::MarkdownMigrationStats stats = co_await std::move(run);
    // The pass held every candidate's body and its converted forms, made on all the pool's
    // threads, and its end sets off one refresh of the lists, whose old rows go once it is read:
    // at 100k notes over 100 MB of freed arena pages stayed resident after them.
    if (stats.transactions > 0) {
        // The task ends only after this wait: whoever awaits the migration waits three seconds
        // longer, and the frame holds the database that long. A pass with no transactions skips
        // both steps.
        co_await delay(std::chrono::seconds(3));
        releaseFreedMemory();
    }
}

// Rethrowing is how the type behind an exception_ptr is reached. The pointer must hold an
// exception, as rethrowing a null one is undefined.
cloud_sync::SyncErrorCode sessionOrGenericFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const cloud_sync::SessionExpiredException&) {
        return cloud_sync::SyncErrorCode::sessionExpired;
    } catch (...) {
        return cloud_sync::SyncErrorCode::syncFailed;
    }
}

}  // namespace

// Only the bool is dropped; an exception from the awaited task still reaches whoever awaits this
// one.
Task<void> discardBool(Task<bool> task) {
    (void)co_await std::move(task);
}

// A port that is already set is left alone, so this can run after a partial composition without
// undoing it.
void fillRootDefaults(RootDependencies& deps, std::function<bool()> isSignedIn) {
    if (!deps.timers) {
        deps.timers = mainLoopTimerSource();
    }
    if (!deps.afterFirstFrame) {
        deps.afterFirstFrame = [](UniqueFunction<void()> fn) { afterFrame(std::move(fn)); };
    }
    SyncPorts& sync = deps.sync;
    if (!sync.startWatcher) {
        sync.startWatcher = [] {};
    }
    if (!sync.stopWatcher) {
        sync.stopWatcher = [](bool) {};
    }
    if (!sync.flushWatcher) {
        sync.flushWatcher = [] { return nothing(); };
    }
    // A default AutoSyncResult has kind success and zero items, so a pass without an engine reads
    // as a success that moved nothing, not as an error.
    if (!sync.runSync) {
        sync.runSync = [](std::string) { return value(AutoSyncResult{}); };
    }
    if (!sync.hasPassword) {
        sync.hasPassword = [] { return value(false); };
    }
    if (!sync.getPassword) {
        sync.getPassword = [] { return value(std::optional<std::string>()); };
    }
    if (!sync.fetchLatestServerSequence) {
        sync.fetchLatestServerSequence = [](std::string) {
            return value(SyncMetadataQueryResult{});
        };
    }
    if (!sync.makeRealtimeSignals) {
        sync.makeRealtimeSignals = [](auto, auto) { return std::unique_ptr<RealtimeSignals>(); };
    }
    if (!sync.isPowerSaving) {
        sync.isPowerSaving = [] { return value(std::optional<bool>()); };
    }
    if (!sync.errorCodeOf) {
        sync.errorCodeOf = &sessionOrGenericFailure;
    }
    if (!sync.requireReauth) {
        sync.requireReauth = [](std::string) {};
    }
    if (!sync.reportIssue) {
        sync.reportIssue = [](std::string, bool) {};
    }
    if (!sync.clearGenericIssue) {
        sync.clearGenericIssue = [] {};
    }
    RootServices& services = deps.services;
    if (!services.backfillSyncIds) {
        services.backfillSyncIds = [] { return nothing(); };
    }
    if (!services.runRecapAggregation) {
        services.runRecapAggregation = [] { return nothing(); };
    }
    if (!services.flushPendingRelabels) {
        services.flushPendingRelabels = [] { return nothing(); };
    }
    if (!services.seedWelcomeNotes) {
        // Both callables are copied now but called when the port runs. `isSignedIn` may be empty,
        // which counts as signed out.
        services.seedWelcomeNotes = [database = deps.database, isSignedIn] {
            return seedWelcomeNotes(database(), isSignedIn && isSignedIn());
        };
    }
    if (!services.runMarkdownMigration) {
        services.runMarkdownMigration = [database = deps.database] {
            return migrateBodies(database());
        };
    }
    if (!services.startNotificationScheduler) {
        services.startNotificationScheduler = [] { return nullptr; };
    }
    if (!services.dailyRecall) {
        services.dailyRecall = [] { return nullptr; };
    }
    // The list holds pointers so that the assignment reaches the members themselves; a list of
    // std::function values would hold copies, and the ports would stay empty.
    for (std::function<void()>* fn :
         {&services.bringUpAiRunCoordinator, &services.bringUpMediaPrefetcher,
          &services.bringUpCompanionSync, &services.requestMediaPrefetch,
          &services.prepareModelFolders, &deps.account.recordDataOwner,
          &deps.account.clearAccountMismatch, &deps.account.invalidateSyncUsage,
          &deps.account.invalidateLegalStatus, &deps.account.invalidatePlatformBrightness,
          &deps.prompts.maybePromptLegalAcceptance, &deps.prompts.showAccountMismatchPrompt,
          &deps.prompts.onErrorReportConsentNeeded, &deps.prompts.forgetLegalPromptKey,
          &deps.prompts.cancelPending}) {
        if (!*fn) {
            *fn = [] {};
        }
    }
    if (!services.reportLifecycleToVault) {
        services.reportLifecycleToVault = [](AppLifecycleState) {};
    }
    NavigationPort& nav = deps.navigation;
    if (!nav.currentLocation) {
        nav.currentLocation = [] { return std::optional<std::string>(); };
    }
    if (!nav.push) {
        nav.push = [](std::string) {};
    }
    if (!nav.takeDeferredLocation) {
        nav.takeDeferredLocation = [] { return std::optional<std::string>(); };
    }
}

}  // namespace kestrova::app
