// The root state's place in the app: its ports over the app's database, the lock recovery, the
// error reporter, the sync engine and backend, the account, the router and the root prompts, and
// the services its start-up chores and lifecycle reach.
#include "app/prompts/root_prompt_controller.h"
#include "app/root/main_app_state.h"
#include "app/root/root_services.h"
#include "app/root/sync_engine_ports.h"
#include "app/root/ui/power_state_channel.h"
#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/ui/account_wiring.h"
#include "app/ui/ai_run_wiring.h"
#include "app/ui/ai_wiring.h"
#include "app/ui/festive_wiring.h"
#include "app/ui/lifecycle_relay.h"
#include "app/ui/main_app.h"
#include "app/ui/notes_readable_gate.h"
#include "app/ui/notification_wiring.h"
#include "app/ui/recap_wiring.h"
#include "core/error_report/error_reporter.h"
#include "db/database_provider.h"
#include "db/lock_recovery/database_lock_recovery.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "notes/providers/repository_providers.h"
#include "services/backend/supabase_startup.h"

namespace kestrova::app {

namespace {

// The reporter as the root state sees it. The root prompts listen to the reporter's one change
// callback themselves, so this side takes only the account source and the resume notice.
class RootReporter final : public RootErrorReporter {
  public:
    explicit RootReporter(std::shared_ptr<error_report::ErrorReporter> reporter)
        : reporter_(std::move(reporter)) {}
    void setAccountSource(AccountSource source) override {
        reporter_->setAccountSource(std::move(source));
    }
    void setConsentListener(std::function<void()>) override {}
    void onAppResumed() override { reporter_->onAppResumed(); }

  private:
    std::shared_ptr<error_report::ErrorReporter> reporter_;
};

// What the local-change watcher holds, uploaded now (nothing once the engine is gone).
Task<void> flushSyncWatcher(std::weak_ptr<cloud_sync::AppSyncEngine> weak) {
    if (const auto engine = weak.lock()) {
        auto flushing = engine->flushWatcher();
        co_await std::move(flushing);
    }
}

// Holds the engine until its plan snapshot is read again.
Task<void> refreshPlanSnapshot(std::shared_ptr<cloud_sync::AppSyncEngine> engine) {
    auto refreshing = engine->refreshUsageSnapshot();
    co_await std::move(refreshing);
}

// Holds the repository until the delayed backlink relabels it runs now are written.
Task<void> flushBacklinkRelabels(std::shared_ptr<notes::ThoughtsRepository> thoughts) {
    if (thoughts) {
        auto flushing = thoughts->flushPendingBacklinkRelabels();
        co_await std::move(flushing);
    }
}

}  // namespace

RootDependencies MainApp::rootDependencies(
    std::shared_ptr<error_report::ErrorReporter> reporter,
    std::shared_ptr<cloud_sync::AccountMismatchNotifier> mismatches) {
    RootDependencies deps;
    deps.database = [this] { return container_.read(databaseProvider); };
    deps.lockRecovery = lockRecovery_;
    if (reporter) {
        deps.errorReporter = std::make_unique<RootReporter>(reporter);
    }
    deps.services.prepareModelFolders = prepareModelFolders;
    connectNotesReadableGate(deps.services, container_);
    connectRecapAggregation(deps.services, container_);
    connectAiRunCoordinator(
        deps.services, container_,
        [this] { return root_ ? root_->lifecycleState() : std::nullopt; },
        {.allowed = [this] { return account_ && account_->account()->state().cloudSyncAllowed(); },
         .uploadNow = [engine = std::weak_ptr<cloud_sync::AppSyncEngine>(
                           syncEngine_)] { return flushSyncWatcher(engine); }});
    connectNotifications(deps.services, container_);
    deps.services.bringUpCompanionSync = [this] { festive_->startCompanionSync(); };
    deps.sync.isPowerSaving = powerStateQuery();
    deps.sync.requireReauth = [this](std::string message) {
        container_.notifier(cloud_sync::syncIndicatorProvider)->requireReauth(message);
    };
    deps.sync.reportIssue = [this](std::string message, bool userVisible) {
        container_.notifier(cloud_sync::syncIndicatorProvider)->reportIssue(message, userVisible);
    };
    deps.sync.clearGenericIssue = [this] {
        container_.notifier(cloud_sync::syncIndicatorProvider)->clearStaleGenericIssue();
    };
    deps.account.invalidateLegalStatus = [account = account_->account()] {
        account->refreshLegalStatus();
    };
    deps.account.invalidateSyncUsage = [engine = syncEngine_] {
        spawn(refreshPlanSnapshot(engine), "plan snapshot");
    };
    deps.account.clearAccountMismatch = [mismatches] { mismatches->clear(); };
    deps.account.rememberLastAccount = [engine = syncEngine_] { engine->rememberLastAccount(); };
    deps.services.requestMediaPrefetch = [engine = syncEngine_] { engine->pokeMediaPrefetch(); };
    deps.services.seedWelcomeNotes = [this] {
        return seedWelcomeNotes(container_.read(databaseProvider),
                                [this] { return root_ && root_->account().user.has_value(); });
    };
    deps.services.runMarkdownMigration = [this] {
        return migrateNoteBodies(container_.read(databaseProvider));
    };
    deps.services.flushPendingRelabels = [this] {
        return flushBacklinkRelabels(container_.read(notes::thoughtsRepositoryProvider));
    };
    deps.sync.errorCodeOf = &sessionOrGenericFailure;
    connectSyncEngine(deps.sync, syncEngine_);
    deps.sync.passRunning = [this] {
        return container_.notifier(cloud_sync::syncActivityProvider)->isSyncRunActive();
    };
    connectSyncBackend(
        deps.sync, [] { return backend::supabaseClientOrNull(); },
        [this] { return container_.read(databaseProvider); });
    deps.services.reportLifecycleToVault = lifecycleRelay(container_, editorLifecycle_);
    deps.navigation = {
        .currentLocation = [] { return std::optional<std::string>(appRouter().currentLocation()); },
        .push = [](std::string location) { appRouter().push(location); },
        .takeDeferredLocation = [] { return takePendingRestoredLocation(); },
    };
    RootPromptController* prompts = prompts_.get();
    deps.prompts = {
        .maybePromptLegalAcceptance = [prompts] { prompts->maybePromptLegalAcceptance(); },
        .showAccountMismatchPrompt = [prompts] { prompts->showAccountMismatchPrompt(); },
        .onErrorReportConsentNeeded = [prompts] { prompts->onErrorReportConsentNeeded(); },
        .forgetLegalPromptKey = [prompts] { prompts->onSignedInUserChanged(); },
        .cancelPending = [prompts] { prompts->cancelPending(); },
    };
    return deps;
}

}  // namespace kestrova::app
