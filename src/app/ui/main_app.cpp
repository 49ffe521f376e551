#include "app/ui/main_app.h"
#include "app/ui/ai_chat_views_wiring.h"
#include "app/ui/app_container_overrides.h"

#include <gio/gio.h>

#include <chrono>
#include <utility>

#include "app/cloud_ai_wiring.h"
#include "app/debug_flags.h"
#include "app/frame/ui/app_frame.h"
#include "app/frame/ui/copy_feedback.h"
#include "app/frame/ui/custom_snackbar.h"
#include "app/prompts/root_prompt_controller.h"
#include "app/prompts/root_prompt_coordinator.h"
#include "app/prompts/ui/gtk_root_prompt_ui.h"
#include "app/root/main_app_state.h"
#include "app/root/ui/root_window_adapter.h"
#include "app/router/route_table.h"
#include "app/router/ui/root_navigator.h"
#include "app/router/ui/router_view.h"
#include "app/router/ui/screen_registry.h"
#include "app/ui/debug_performance_overlay.h"
#include "app/ui/festive_wiring.h"

#include "app/startup/deep_link.h"
#include "app/startup/later_starts.h"
#include "app/ui/account_wiring.h"
#include "app/ui/ai_chat_wiring.h"
#include "app/ui/ai_run_wiring.h"
#include "app/ui/board_screens.h"
#include "app/ui/crash_screen.h"
#include "app/ui/database_recovery_prompt.h"
#include "app/ui/feedback_wiring.h"
#include "app/ui/finder_wiring.h"
#include "app/ui/insight_screens.h"
#include "app/ui/lifecycle_relay.h"
#include "app/ui/notification_wiring.h"
#include "app/ui/prompt_room.h"
#include "app/ui/recap_wiring.h"
#include "app/ui/sensitive_wiring.h"
#include "app/ui/settings_wiring.h"
#include "app/ui/star_map_screens.h"
#include "app/ui/startup_probe.h"
#include "app/ui/unsaved_notes_prompt.h"
#include "app/widgets/email_copy_button.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/error_report/error_providers.h"
#include "core/prefs/preferences_file_problem.h"
#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "db/database_provider.h"
#include "db/lock_recovery/database_lock_recovery.h"
#include "db/lock_recovery/database_recovery_controller.h"
#include "db/query/database.h"
#include "db/startup/startup_open.h"
#include "design/widgets/theme_session.h"
#include "design/widgets/type_ahead.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "features/ai/chat/coordination/ai_bounded_wait.h"
#include "features/ai/embeddings/providers/embedding_providers.h"
#include "features/ai/runtime/llama/llama_runtime_host.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/markdown_field/widgets/email_copy_overlay.h"
#include "features/markdown_field/widgets/markdown_text_field.h"

#include "core/log/debug_log.h"
#include "engine/plugins/url_launcher.h"
#include "features/cloud_sync/account/widgets/first_sync_progress_banner.h"
#include "features/cloud_sync/account/widgets/sync_aurora_glow.h"
#include "features/cloud_sync/engine/local_database_wipe.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "features/search/sheets/widgets/palette_host.h"
#include "features/sensitive/widgets/sensitive_privacy_cover.h"
#include "features/thought_editor/providers/thought_editor_providers.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/repository_providers.h"
#include "notes/sensitive/sensitive_providers.h"
#include "services/backend/supabase_startup.h"
#include "services/secure_storage/libsecret_store.h"

namespace kestrova::app {

// A picked theme is written to the settings row, whose change comes back through applyRow;
// before the settings are installed it is applied straight back, as the row's change would do.
class MainApp::ThemeSettings final : public design::ThemeSettingsPort {
  public:
    void setThemeName(const std::string& name) override {
        if (store) {
            store(name);
        } else if (session != nullptr) {
            session->state().applyRow(name);
        }
    }
    design::ThemeSession* session = nullptr;
    std::function<void(const std::string&)> store;
};

namespace {

// Start work held for the home list's first frame waits no longer than this when the home does
// not show first.
constexpr std::chrono::milliseconds kFirstListLatest{2000};

// The on-device model goes with its engine's worker before the process ends; the wait is bounded,
// as the window is gone already.
void unloadLocalModelOnExit(ProviderContainer& container) {
    if (!container.contains(ai::llamaRuntimeHostProvider)) {
        return;
    }
    const auto host = container.read(ai::llamaRuntimeHostProvider);
    if (host && host->hasEngine()) {
        (void)runUntilComplete(ai::waitAtMost(host->unload(), std::chrono::seconds(2)));
    }
}

// Every screen the router builds; one that fails to build is replaced by the crash view.
std::unique_ptr<ScreenRegistry> crashGuardedScreens() {
    auto screens = std::make_unique<ScreenRegistry>();
    for (int k = 0; k <= static_cast<int>(ScreenKind::routeNotFound); ++k) {
        screens->setFactory(static_cast<ScreenKind>(k),
                            [](const ScreenContext& context) -> std::unique_ptr<Gtk::Widget> {
                                try {
                                    return appScreenRegistry().build(context);
                                } catch (...) {
                                    return makeCrashScreen(std::current_exception(),
                                                           std::string(screenName(context.screen)));
                                }
                            });
    }
    return screens;
}

// Before any other key handler of the window: keys typed ahead of a note being made or opened are
// held for it, and the quit key typed after them waits behind them. The composer's and the chat's
// fields put the app's copy button behind addresses.
void prepareTextFields(GtkWindow* window) {
    if (window != nullptr) {
        design::TypeAhead::install(*Glib::wrap(window));
    }
    turnOffLabelSelectOnFocus();
    home::setEmailCopyButtonFactory([](const std::string& address) -> Gtk::Widget* {
        return Gtk::manage(new EmailCopyButton(address));
    });
    home::setLinkCopyFeedback(
        [](Gtk::Widget& field, const std::string& message) { showCopyFeedback(field, message); });
}

// Bursts of lock errors reopen the app's database: the recovery swaps the holder's instance.
db::DatabaseSlot appDatabaseSlot(ProviderContainer& container) {
    return db::DatabaseSlot{
        .read = [&container] { return container.read(databaseProvider); },
        .invalidate = [&container] { container.invalidate(databaseProvider); },
    };
}

std::shared_ptr<db::DatabaseLockRecovery> reopeningLockRecovery(db::DatabaseSlot slot) {
    return std::make_shared<db::DatabaseLockRecovery>([slot]() -> Task<void> {
        db::DatabaseRecoveryController controller(slot);
        auto reopening = controller.reopen();
        co_await std::move(reopening);
    });
}

// Settings that can be neither read nor kept: the app runs on its defaults and says why. Text an
// earlier run could not store waits in its kept copies: offered back now.
void showStartNotices(ProviderContainer& container, AppFrame& frame) {
    if (const auto prefs = container.read(preferencesStoreProvider)) {
        if (const auto problem = preferencesFileProblem(prefs->filePath())) {
            SnackbarOptions options;
            options.isError = true;
            options.duration = std::chrono::seconds(20);
            showCustomSnackbar(frame, *problem, std::move(options));
        }
    }
    try {
        offerKeptNoteCopies(
            frame.overlay(), container.read(notes::thoughtsRepositoryProvider),
            container.read(thought_editor::pendingNoteWritesProvider)->unsaved().folders(),
            [](std::int64_t id) { appRouter().push("/edit-thought/" + std::to_string(id)); });
    } catch (...) {
        debugLog("Kept note copies not looked for: ", {}, std::current_exception());
    }
}

}  // namespace

MainApp::MainApp(design::ThemeStartupSnapshot snapshot, GtkWindow* window,
                 engine::PluginRegistry* plugins, LaunchOptions launch)
    : container_(appContainerOverrides(snapshot, launch)),
      themeSettings_(std::make_unique<ThemeSettings>()),
      afterFirstList_(std::make_unique<AfterFirstList>(kFirstListLatest)) {
    prepareTextFields(window);
    theme_ = design::startThemeSession(container_.read(preferencesStoreProvider), *themeSettings_);
    themeSettings_->session = theme_.get();

    const db::DatabaseSlot slot = appDatabaseSlot(container_);
    lockRecovery_ = reopeningLockRecovery(slot);

    // The sync engine: passes over the app's database and backend client, the password in the
    // desktop keyring, markers and quota blocks in the preferences.
    auto secrets = std::make_shared<services::LibsecretStore>();
    auto mismatches = std::make_shared<cloud_sync::AccountMismatchNotifier>();
    syncEngine_ =
        std::make_shared<cloud_sync::AppSyncEngine>(syncEngineInputs(secrets, mismatches));
    networkWatch_ = pokeMediaSweepOnNetworkChange();

    // The cloud account: session, switch and terms, its pages and flows.
    urls_ = plugins != nullptr ? plugins->find<platform::UrlLauncher>() : nullptr;
    promptSlot_ = std::make_shared<RootPromptCoordinator>();
    legalAsked_ = std::make_shared<LegalPromptMemory>();
    account_ = std::make_unique<AccountWiring>(accountWiringInputs(secrets, mismatches, slot));
    account_->installScreens();
    account_->setNotificationReplanner(notificationReplanner(container_));
    cloudAiSignIn_ = std::make_unique<CloudAiSignInWatch>(container_, account_->account());
    installScreens(slot, plugins, launch);
    themeSettings_->store = themeNameStore();
    themeRow_ = followThemeRow();
    installSectionScreens();
    // The search index's background work binds the on-device runtime's libraries first: nothing
    // the first list frame needs.
    afterFirstList_->add([this] {
        searchIndexer_ = container_.listen(embeddings::aiRetrievalBackgroundCoordinatorProvider,
                                           [](const auto&) {});
    });
    screens_ = crashGuardedScreens();
    routerView_ = std::make_unique<RouterView>(appRouter(), *screens_);
    routerView_->setExpandPainter(starMapExpandPainter());
    frame_ = std::make_unique<AppFrame>();
    finder_ = makeFinder();
    frame_->setPage(&finder_->host());
    layerFrame();
    recapCardsFollowRoutes_ = closeRecapCardsOnNavigation(*frame_);
    performanceSwitch_ = followPerformanceSwitch();
    noteChatSensitivity_ = container_.listen(sensitive::noteChatSensitivityProvider, [](bool) {});
    host_ = std::make_unique<design::AppHostView>(*frame_);

    auto reporter = container_.read(error_report::errorReporterProvider);
    promptUi_ = makeRootPromptUi();
    prompts_ = makeRootPrompts(reporter);

    root_ =
        std::make_unique<MainAppState>(rootDependencies(reporter, mismatches), AccountSnapshot{});
    account_->connectRoot(*root_);

    connectStarts();
    if (window != nullptr) {
        watchWindow(window, plugins);
    }
    showStartNotices(container_, *frame_);
}

void MainApp::watchWindow(GtkWindow* window, engine::PluginRegistry* plugins) {
    Gtk::Window* toplevel = Glib::wrap(window);
    promptRoom_ = std::make_unique<PromptRoom>(
        *toplevel, [ui = promptUi_.get()] { return ui->consentDialog(); });
    lifecycle_ = windowLifecycle(
        window, *root_, plugins != nullptr ? plugins->find<platform::WindowIntegration>() : nullptr,
        container_);
    if (aiChat_) {
        aiChat_->watchWindow(*toplevel);
    }
}

MainApp::~MainApp() {
    lifetime_.dispose();
    recapCardsFollowRoutes_.reset();
    appScreenRegistry().setFactory(ScreenKind::home, {});
    removeBoardScreens();
    removeInsightScreens();
    removeSettingsScreens();
    removeFeedbackScreen();
    removeStarMapScreens(container_);
    removeSensitiveScreens();
    engine::Messenger::instance().setHandler(kDeepLinkChannel, {});
    setLaterStartHandler({});
    promptRoom_.reset();
    if (networkWatch_ != 0) {
        g_signal_handler_disconnect(g_network_monitor_get_default(), networkWatch_);
    }
    noteChatSensitivity_.close();
    sensitiveFoldersListener_.close();
    lifecycle_.reset();
    // Running replies are saved unfinished and their leases released (at most 2 s), so the
    // next start resumes them.
    releaseAiRunsOnExit(container_);
    unloadLocalModelOnExit(container_);
    stopRecapsOnExit(container_);
    // Backend requests still in flight (a status check, a sync page) end now and their callers
    // unwind while what they report to is still here; left waiting, their frames would outlive
    // the loop that was to answer them.
    backend::endBackendRequestsInFlight(std::chrono::seconds(1));
    // A sync pass those aborts cut short still writes its status and ends its last checkpoint
    // (on the checkpointer's thread), and it reports its end to this object: it unwinds here,
    // before the engine it runs on goes. Left for later, it would wait in the loop's queue for
    // a turn that never comes, or resume into what is gone by then.
    {
        auto activity = container_.notifier(cloud_sync::syncActivityProvider);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (activity->isSyncRunActive() && std::chrono::steady_clock::now() < deadline) {
            backend::endBackendRequestsInFlight(std::chrono::milliseconds(50));
            pumpMainLoop();
            g_usleep(1000);
        }
        pumpMainLoop();
    }
    if (root_) {
        root_->dispose();
    }
    root_.reset();
    prompts_.reset();
    cloudAiSignIn_.reset();
    account_.reset();
    // Writes already queued (the reading time of the open note, a first start's welcome notes)
    // land before the process goes on to exit; index and recap work is ended, not waited for.
    db::finishDatabaseWorkForExit(std::chrono::seconds(5));
}

Task<void> MainApp::recoverFromCorruption() {
    const LifetimeToken alive = lifetime_.token();
    if (corruptionQuestionOpen_) {
        co_return;  // one question at a time, whichever editor met the damage
    }
    corruptionQuestionOpen_ = true;
    // Judged damaged: nothing more goes into the file while the user decides.
    const std::shared_ptr<db::AppDatabase> damaged = container_.read(databaseProvider);
    try {
        auto holding = db::holdDatabaseWrites(*damaged, true);
        co_await std::move(holding);
    } catch (...) {
        debugLog("Damaged database not held read-only: ", "DB_RECOVERY", std::current_exception());
    }
    auto asking = askDatabaseRecovery(rootNavigatorKey().window());
    const bool recover = co_await std::move(asking);
    if (alive.isAlive()) {
        corruptionQuestionOpen_ = false;
    }
    if (!recover || !alive.isAlive() || !account_) {
        // "Not now": the user's choice, so writes go in again (a later save may ask again).
        try {
            auto releasing = db::holdDatabaseWrites(*damaged, false);
            co_await std::move(releasing);
        } catch (...) {
        }
        co_return;
    }
    // The editor's recovery: a spinner while the local database is rebuilt and the cloud's copy
    // comes down, then what it did. Its steps go to the app's one recovery state too.
    std::shared_ptr<Gtk::Window> progress = showRecoveringDatabase(rootNavigatorKey().window());
    const std::shared_ptr<cloud_sync::DbRecoveryNotifier> recovery =
        container_.notifier(cloud_sync::dbRecoveryStateProvider);
    bool rebuilt = false;
    bool finished = false;
    try {
        auto wiping = account_->wipeForRecovery();
        co_await std::move(wiping);
        rebuilt = true;
        if (alive.isAlive()) {
            container_.invalidate(notes::activeThoughtsProvider);
            container_.invalidate(notes::riversStreamProvider);
            recovery->setPhase(cloud_sync::DbRecoveryPhase::resyncing);
            bool synced = false;
            if (account_ && account_->account()->state().cloudSyncAllowed()) {
                auto syncing = account_->runManualSync(false, false);
                synced = (co_await std::move(syncing)).has_value();
            }
            if (alive.isAlive()) {
                container_.invalidate(notes::activeThoughtsProvider);
                container_.invalidate(notes::riversStreamProvider);
                recovery->succeed("Recovery complete");
                progress->hide();
                auto telling = showRecoveryComplete(rootNavigatorKey().window(), synced);
                co_await std::move(telling);
                finished = true;
            }
        }
    } catch (...) {
        debugLog("Corruption recovery workflow failed: ", "DB_RECOVERY", std::current_exception());
    }
    progress->hide();
    if (!rebuilt) {
        // The damaged instance may still be the app's: it is not left refusing every save.
        try {
            auto releasing = db::holdDatabaseWrites(*damaged, false);
            co_await std::move(releasing);
        } catch (...) {
        }
    }
    if (!finished && alive.isAlive() && frame_) {
        SnackbarOptions options;
        options.isError = true;
        showCustomSnackbar(*frame_, "Recovery didn't finish. Please try again.",
                           std::move(options));
    }
}

GtkWidget* MainApp::rootWidget() {
    return GTK_WIDGET(host_->gobj());
}

}  // namespace kestrova::app
