#include "app/ui/main_app.h"
#include "app/ui/advanced_views_wiring.h"
#include "app/ui/ai_chat_views_wiring.h"
#include "app/ui/app_container_overrides.h"

#include <gio/gio.h>

#include <chrono>
#include <utility>

#include <sigc++/adaptors/track_obj.h>

#include "app/cloud_ai_wiring.h"
#include "app/debug_flags.h"
#include "app/frame/ui/app_frame.h"
#include "app/frame/ui/copy_feedback.h"
#include "app/frame/ui/custom_snackbar.h"
#include "app/prompts/root_prompt_controller.h"
#include "app/prompts/root_prompt_coordinator.h"
#include "app/prompts/ui/gtk_root_prompt_ui.h"
#include "app/root/main_app_state.h"
#include "app/root/root_services.h"
#include "app/root/sync_engine_ports.h"
#include "app/root/ui/power_state_channel.h"
#include "app/root/ui/root_window_adapter.h"
#include "app/router/route_restoration.h"
#include "app/router/route_table.h"
#include "app/router/ui/root_navigator.h"
#include "app/router/ui/router_view.h"
#include "app/router/ui/screen_registry.h"
#include "app/startup/media_download_source.h"
#include "app/ui/debug_performance_overlay.h"
#include "app/ui/festive_editor_wiring.h"
#include "app/ui/festive_wiring.h"

#include "app/startup/deep_link.h"
#include "app/startup/later_starts.h"
#include "app/startup/theme_startup_snapshot_provider.h"
#include "app/ui/account_wiring.h"
#include "app/ui/ai_chat_wiring.h"
#include "app/ui/ai_editor_wiring.h"
#include "app/ui/ai_run_wiring.h"
#include "app/ui/ai_wiring.h"
#include "app/ui/board_screens.h"
#include "app/ui/calendar_wiring.h"
#include "app/ui/crash_screen.h"
#include "app/ui/database_recovery_prompt.h"
#include "app/ui/editor_link_search.h"
#include "app/ui/editor_processing_sheet.h"
#include "app/ui/feedback_wiring.h"
#include "app/ui/finder_screen_ports.h"
#include "app/ui/finder_wiring.h"
#include "app/ui/header_search_glyphs.h"
#include "app/ui/insight_screens.h"
#include "app/ui/lifecycle_relay.h"
#include "app/ui/notes_readable_gate.h"
#include "app/ui/notification_wiring.h"
#include "app/ui/prompt_room.h"
#include "app/ui/recap_wiring.h"
#include "app/ui/reminder_sheet_wiring.h"
#include "app/ui/section_navigation.h"
#include "app/ui/sensitive_wiring.h"
#include "app/ui/settings_wiring.h"
#include "app/ui/star_map_screens.h"
#include "app/ui/startup_probe.h"
#include "app/ui/theme_picture_wiring.h"
#include "app/ui/unsaved_notes_prompt.h"
#include "app/widgets/app_header_actions.h"
#include "app/widgets/confirm_sync_file_size.h"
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
#include "engine/plugins/audio_recording.h"
#include "engine/plugins/clipboard.h"
#include "features/ai/chat/coordination/ai_bounded_wait.h"
#include "features/ai/chat/widgets/ai_chat_feature.h"
#include "features/ai/chat/widgets/ai_chat_panel.h"
#include "features/ai/embeddings/providers/embedding_providers.h"
#include "features/ai/runtime/llama/llama_runtime_host.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/ai/runtime/widgets/local_model_dialogs.h"
#include "features/cloud_sync/account/media_download_access.h"
#include "features/cloud_sync/account/sync_state_rules.h"
#include "features/cloud_sync/account/widgets/cloud_sync_card.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/hover_peek/widgets/text_link_peek.h"
#include "features/markdown_field/widgets/email_copy_overlay.h"
#include "features/markdown_field/widgets/markdown_text_field.h"
#include "features/settings_screen/providers/preference_controllers.h"
#include "features/settings_screen/providers/settings_repository.h"
#include "utils/sync_file_size_limits.h"

#include "core/log/debug_log.h"
#include "document/formulas/inline_calculator_editor.h"
#include "engine/plugins/url_launcher.h"
#include "features/cloud_sync/account/widgets/first_sync_progress_banner.h"
#include "features/cloud_sync/account/widgets/sync_aurora_glow.h"
#include "features/cloud_sync/engine/local_data_owner.h"
#include "features/cloud_sync/engine/local_database_wipe.h"
#include "features/cloud_sync/engine/sync_environment.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/composer/ui/transcription_channel.h"
#include "features/composer/widgets/composer_factory.h"
#include "features/home_screen/providers/editor_workspace_provider.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/search/sheets/services/search_providers.h"
#include "features/search/sheets/widgets/palette_host.h"
#include "features/sensitive/widgets/sensitive_marking.h"
#include "features/sensitive/widgets/sensitive_privacy_cover.h"
#include "features/thought_editor/export/ui/pdf_export_action.h"
#include "features/thought_editor/media/dropped_notes.h"
#include "features/thought_editor/media/media_transfer.h"
#include "features/thought_editor/media/media_types.h"
#include "features/thought_editor/media/ui/media_embeds.h"
#include "features/thought_editor/providers/thought_editor_providers.h"
#include "features/thought_editor/state/insight_source_ports.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/repository_providers.h"
#include "notes/providers/task_providers.h"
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

}  // namespace

MainApp::MainApp(design::ThemeStartupSnapshot snapshot, GtkWindow* window,
                 engine::PluginRegistry* plugins, LaunchOptions launch)
    : container_(appContainerOverrides(snapshot, launch)),
      themeSettings_(std::make_unique<ThemeSettings>()),
      afterFirstList_(std::make_unique<AfterFirstList>(kFirstListLatest)) {
    if (window != nullptr) {
        // Before any other key handler of the window: keys typed ahead of a note being made or
        // opened are held for it, and the quit key typed after them waits behind them.
        design::TypeAhead::install(*Glib::wrap(window));
    }
    turnOffLabelSelectOnFocus();
    // The composer's and the chat's fields put the app's copy button behind addresses.
    home::setEmailCopyButtonFactory([](const std::string& address) -> Gtk::Widget* {
        return Gtk::manage(new EmailCopyButton(address));
    });
    home::setLinkCopyFeedback(
        [](Gtk::Widget& field, const std::string& message) { showCopyFeedback(field, message); });
    theme_ = design::startThemeSession(container_.read(preferencesStoreProvider), *themeSettings_);
    themeSettings_->session = theme_.get();

    // Bursts of lock errors reopen the app's database: the recovery swaps the holder's instance.
    db::DatabaseSlot slot{
        .read = [this] { return container_.read(databaseProvider); },
        .invalidate = [this] { container_.invalidate(databaseProvider); },
    };
    lockRecovery_ = std::make_shared<db::DatabaseLockRecovery>([slot]() -> Task<void> {
        db::DatabaseRecoveryController controller(slot);
        auto reopening = controller.reopen();
        co_await std::move(reopening);
    });

    // The sync engine: passes over the app's database and backend client, the password in the
    // desktop keyring, markers and quota blocks in the preferences.
    auto secrets = std::make_shared<services::LibsecretStore>();
    auto mismatches = std::make_shared<cloud_sync::AccountMismatchNotifier>();
    syncEngine_ =
        std::make_shared<cloud_sync::AppSyncEngine>(syncEngineInputs(secrets, mismatches));
    networkWatch_ = pokeMediaSweepOnNetworkChange();
    welcomeNotesCleanup_ = retireWelcomeNotesAfterPasses();

    // The cloud account: session, switch and terms, its pages and flows.
    urls_ = plugins != nullptr ? plugins->find<platform::UrlLauncher>() : nullptr;
    promptSlot_ = std::make_shared<RootPromptCoordinator>();
    legalAsked_ = std::make_shared<LegalPromptMemory>();
    account_ = std::make_unique<AccountWiring>(accountWiringInputs(secrets, mismatches, slot));
    account_->installScreens();
    account_->setNotificationReplanner(notificationReplanner(container_));
    cloudAiSignIn_ = std::make_unique<CloudAiSignInWatch>(container_, account_->account());
    installScreens(slot, plugins, launch);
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
        Gtk::Window* toplevel = Glib::wrap(window);
        promptRoom_ = std::make_unique<PromptRoom>(
            *toplevel, [ui = promptUi_.get()] { return ui->consentDialog(); });
        lifecycle_ = windowLifecycle(
            window, *root_,
            plugins != nullptr ? plugins->find<platform::WindowIntegration>() : nullptr,
            container_);
        if (aiChat_) {
            aiChat_->watchWindow(*toplevel);
        }
    }
    // Settings that can be neither read nor kept: the app runs on its defaults and says why.
    if (const auto prefs = container_.read(preferencesStoreProvider)) {
        if (const auto problem = preferencesFileProblem(prefs->filePath())) {
            SnackbarOptions options;
            options.isError = true;
            options.duration = std::chrono::seconds(20);
            showCustomSnackbar(*frame_, *problem, std::move(options));
        }
    }
    // Text an earlier run could not store waits in its kept copies: offered back now.
    try {
        offerKeptNoteCopies(
            frame_->overlay(), container_.read(notes::thoughtsRepositoryProvider),
            container_.read(thought_editor::pendingNoteWritesProvider)->unsaved().folders(),
            [](std::int64_t id) { appRouter().push("/edit-thought/" + std::to_string(id)); });
    } catch (...) {
        debugLog("Kept note copies not looked for: ", {}, std::current_exception());
    }
}

std::unique_ptr<Gtk::Widget> MainApp::makeThoughtEditorPage(
    std::int64_t thoughtId, bool activateKeyboard, bool embedded,
    thought_editor::ThoughtEditorController* controller, bool insightViews, bool homePane,
    bool sourcePane) {
    thought_editor::view::ThoughtEditorPageOptions options;
    options.focusOnOpen = activateKeyboard;
    options.embedded = embedded;
    options.controller = controller;
    addStarMapEditorAction(container_, options);
    if (insightViews) {
        options.insightSourceChip = [this](std::int64_t insightId, std::function<void()> open) {
            return insightSourceChip(container_, insightId, std::move(open));
        };
        options.insightSourcesSection = [this](std::int64_t insightId) {
            return insightSourcesSection(
                container_, insightId, [this]() -> Gtk::Widget* { return frame_.get(); }, urls_);
        };
    }
    auto snackbar = [](const thought_editor::EditorToast& toast) {
        SnackbarOptions shown;
        shown.isError = toast.isError;
        shown.duration = toast.duration;
        if (!toast.icon.empty()) {
            shown.icon = toast.icon;
        }
        if (toast.actionLabel && toast.onAction) {
            shown.actionLabel = toast.actionLabel;
            shown.onActionPressed = [action = toast.onAction](std::function<void()> done) {
                action();
                done();
            };
        }
        return shown;
    };
    options.actionToast = [snackbar](Gtk::Widget& page, const thought_editor::EditorToast& t) {
        showCustomSnackbar(page, t.message, snackbar(t));
    };
    // Archive and delete toasts stay on the frame, so their Undo works after the editor went.
    options.rootToast = [this, snackbar](const thought_editor::EditorToast& t) {
        if (frame_) {
            auto shown = snackbar(t);
            shown.belowTopAppBar = true;
            showCustomSnackbar(*frame_, t.message, std::move(shown));
        }
    };
    // Heard from the first editor on (the database is open by then).
    if (!sensitiveFoldersListener_.isActive()) {
        sensitiveFoldersListener_ = container_.listen(
            notes::sensitiveRiverIdsProvider,
            [folders = sensitiveFolders_](const AsyncValue<std::set<std::int64_t>>& value) {
                if (const auto* ids = value.valueOrNull()) {
                    *folders = *ids;
                }
            },
            true);
    }
    options.sensitiveFolders = [folders = sensitiveFolders_] { return *folders; };
    options.taskMetadata = container_.read(notes::taskMetadataRepositoryProvider).get();
    options.editReminder = editorReminderSheet();
    std::shared_ptr<EditorProcessingSheet> processingSheet;
    if (homePane) {
        // The home list beside the pane opens the note's processing pane at its row.
        options.processNote = [this](const db::Thought& note) {
            container_.notifier(notes::processingThoughtIdProvider)->set(note.id);
        };
    } else {
        // Elsewhere the pane opens over the editor itself.
        processingSheet = std::make_shared<EditorProcessingSheet>(
            container_, [this]() -> Gtk::Widget* { return frame_.get(); });
        options.processNote = [processingSheet](const db::Thought& note) {
            processingSheet->open(note);
        };
    }
    options.emailCopyButton = [](const std::string& address) -> Gtk::Widget* {
        return Gtk::manage(new EmailCopyButton(address));
    };
    options.showFolder = [this](std::optional<std::int64_t> folder) {
        container_.notifier(notes::selectedRiverIdProvider)->select(folder);
        if (appRouter().currentLocation() != "/") {
            appRouter().go("/");
        }
    };
    if (embedded) {
        // A note link clicked with Control held opens beside the pane (or as a tab).
        options.onOpenThought = [this](std::int64_t thoughtId) {
            if (auto workspace = container_.read(notes::editorWorkspaceProvider)) {
                workspace->openInNewPane(thoughtId);
            }
        };
        options.openFullScreen = [](std::int64_t thoughtId) {
            appRouter().push(namedLocation("edit-thought", {{"id", std::to_string(thoughtId)}}));
        };
    }
    if (sourcePane) {
        // A source taken out of (or deleted from) its insight closes the twin editor, when
        // there is a screen below it to go back to.
        options.isSourcePane = true;
        options.leaveEditor = [] {
            if (appRouter().canPop()) {
                appRouter().pop();
            }
        };
    }
    if (!embedded) {
        options.leaveEditor = [] {
            if (appRouter().canPop()) {
                appRouter().pop();
            } else {
                appRouter().go("/");
            }
        };
    }
    options.vaultHidden = [this] {
        return container_.read(sensitive::sensitiveAccessProvider).isHidden();
    };
    // A note link rested on with Control held shows that note's peek card.
    options.linkPeek =
        [this](Gtk::Widget& view) -> thought_editor::view::ThoughtEditorPageOptions::LinkHover {
        auto peek = std::make_shared<peek::TextLinkPeek>(container_, view);
        return [peek](const std::string* url, const Gdk::Rectangle& box, bool modifierHeld) {
            peek->pointerAt(url, box, modifierHeld);
        };
    };
    // A mark from the editor tells the user as the folders' marks do: the first one on a device
    // without a PIN offers to set one.
    options.beginSensitiveMark = [this](Gtk::Widget& page) -> std::function<Task<void>()> {
        auto marking = std::make_shared<sensitive::SensitiveMarking>(
            sensitive::SensitiveMarking::of(container_, page));
        return [marking]() -> Task<void> {
            auto announcing = marking->announce();
            co_await std::move(announcing);
        };
    };
    options.watchVault = [this](std::function<void()> changed) -> std::shared_ptr<void> {
        return std::make_shared<ProviderSubscription>(container_.listen(
            sensitive::sensitiveAccessProvider,
            [changed = std::move(changed)](const sensitive::SensitiveAccess&) { changed(); }));
    };
    options.toast = [](Gtk::Widget& page, const std::string& message) {
        showCustomSnackbar(page, message);
    };
    // The calculator follows its stored settings as they are now.
    options.calculatorSettings = [store = container_.read(preferencesStoreProvider)] {
        return store ? calculator::loadInlineCalculatorSettings(*store)
                     : calculator::InlineCalculatorSettings{};
    };
    options.wikiLinkSearch = wikiLinkSearchOver(container_.read(search::thoughtSearchProvider));
    options.recommendedLinks = recommendedLinksOver(container_.read(databaseProvider));
    options.pickNoteToLink = [this](std::int64_t excludedId,
                                    std::function<void(std::optional<std::int64_t>)> done) {
        if (finder_) {
            finder_->pickThoughtToLink(excludedId, std::move(done));
        } else {
            done(std::nullopt);
        }
    };
    options.insightSources =
        notes::insightSourcePortsOver(container_.read(notes::insightsRepositoryProvider));
    wireAiEditor(container_, thoughtId, options);
    wireFestiveEditor(options);
    // The AI sheet over the note shows the chat panel in its sheet host.
    options.ai.sheet.content = [this](std::function<void()> close) -> std::unique_ptr<Gtk::Widget> {
        return aiChat_ ? aiChat_->feature().makePanel(ai::AiChatHostKind::sheet, std::move(close))
                       : nullptr;
    };
    auto services = thought_editor::readThoughtEditorServices(container_);
    services.showToast = [this](const std::string& message, bool) {
        if (frame_) {
            showCustomSnackbar(*frame_, message);
        }
    };
    services.recoverFromCorruption = [this] { return recoverFromCorruption(); };
    options.mediaHost = [assets = services.media, this](thought_editor::ThoughtEditorState& state) {
        media::MediaEmbedContext context;
        context.editor = &state.editor();
        context.assets = assets;
        context.openNoteId = [&state]() -> std::optional<std::int64_t> {
            const auto& note = state.currentThought();
            return note ? std::optional(note->id) : std::nullopt;
        };
        context.toast = [this](const std::string& message, bool isError) {
            if (frame_) {
                SnackbarOptions options;
                options.isError = isError;
                showCustomSnackbar(*frame_, message, options);
            }
        };
        context.confirmFileSize = [this](std::int64_t bytes) {
            return confirmAttachmentSize(frame_.get(), bytes);
        };
        // Files of notes from other devices come through the sync engine's coordinator.
        context.downloads = coordinatorDownloadSource(
            [this]() -> std::shared_ptr<cloud_sync::MediaDownloadCoordinator> {
                return syncEngine_ ? syncEngine_->mediaDownloads() : nullptr;
            },
            [this]() -> std::optional<std::int64_t> {
                return syncEngine_
                           ? cloud_sync::remainingFileSyncBytes(syncEngine_->usageSnapshot())
                           : std::nullopt;
            });
        auto embeds = std::make_shared<media::MediaEmbeds>(std::move(context));
        auto host = std::make_shared<thought_editor::view::ThoughtEditorPageOptions::MediaHost>();
        host->createWidget = [embeds](const thought_editor::BlockPtr& block) {
            return embeds->create(block);
        };
        host->updateWidget = [embeds](Gtk::Widget& widget, const thought_editor::BlockPtr& block) {
            return embeds->update(widget, block);
        };
        host->setStartBlockDrag =
            [embeds](std::function<bool(const std::string&, double, double)> start) {
                embeds->context().startBlockDrag = std::move(start);
            };
        host->editorReplaced = [embeds](thought_editor::Editor& editor) {
            embeds->setEditor(&editor);
        };
        host->blockDragged = [embeds](const std::string* nodeId) {
            embeds->setDraggedBlock(nodeId != nullptr ? std::optional(*nodeId) : std::nullopt);
        };
        host->blockDragImage = [embeds](const std::string& nodeId) {
            return embeds->blockDragImage(nodeId);
        };
        host->pickAndInsert = [embeds](Gtk::Widget& parent, bool imagesOnly) {
            embeds->pickAndInsert(parent, imagesOnly);
        };
        host->pasteFiles = [embeds](std::function<void(bool)> fallback) {
            embeds->pasteFromClipboard(std::move(fallback));
        };
        host->clipboardPicture =
            [embeds](
                const std::string& assetId,
                std::function<void(std::vector<thought_editor::view::ClipboardPicture>)> done) {
                embeds->clipboardFormsOf(
                    assetId, [done = std::move(done)](media::MediaEmbeds::ClipboardForms forms) {
                        std::vector<thought_editor::view::ClipboardPicture> pictures;
                        for (auto& [mime, bytes] : forms) {
                            pictures.push_back({mime, std::move(bytes)});
                        }
                        done(std::move(pictures));
                    });
            };
        host->assetsAreLocal = [embeds](std::vector<std::string> ids,
                                        std::function<void(bool)> done) {
            embeds->assetsBelongToOpenNote(std::move(ids), std::move(done));
        };
        host->dropFiles = [embeds](thought_editor::view::DroppedFiles files,
                                   std::optional<thought_editor::DocumentPosition> at) {
            embeds->insertDropped(files.paths, files.imageMimeType, std::move(files.imageBytes),
                                  at);
        };
        host->exportPdf = [&state, assets, this](Gtk::Widget& parent, const std::string& title) {
            pdf::PdfExportRequest request;
            request.note = state.currentThought();
            request.document = state.editor().document();
            request.title = title;
            request.assets = assets;
            request.insights = container_.read(notes::insightsRepositoryProvider);
            request.toast = [this](const std::string& message, bool isError) {
                if (frame_) {
                    SnackbarOptions options;
                    options.isError = isError;
                    showCustomSnackbar(*frame_, message, options);
                }
            };
            pdf::exportNoteAsPdf(parent, std::move(request));
        };
        return host;
    };
    auto page = std::make_unique<thought_editor::view::ThoughtEditorPage>(
        thoughtId, std::move(services), std::move(options));
    relayLifecycleToEditor(editorLifecycle_, *page);
    if (finder_) {
        finder_->attachJumps(*page, thoughtId);
    }
    if (processingSheet) {
        processingSheet->attachTo(*page);
    }
    return page;
}

MainApp::~MainApp() {
    lifetime_.dispose();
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
    // land before the process goes on to exit.
    db::waitForDatabaseWork(std::chrono::seconds(5));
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
