// The home screen's place in the app: its host over the composer, the account's recovery and
// sync, the note editors, the chat panel and the header's status glyphs, and the home route that
// builds a screen over it for every home navigation.
#include "app/frame/ui/app_frame.h"
#include "app/frame/ui/custom_snackbar.h"
#include "app/router/app_router.h"
#include "app/router/route_table.h"
#include "app/router/ui/screen_registry.h"
#include "app/ui/account_wiring.h"
#include "app/ui/advanced_views_wiring.h"
#include "app/ui/ai_chat_wiring.h"
#include "app/ui/finder_wiring.h"
#include "app/ui/header_search_glyphs.h"
#include "app/ui/main_app.h"
#include "app/ui/reminder_sheet_wiring.h"
#include "app/ui/section_navigation.h"
#include "app/ui/sensitive_wiring.h"
#include "app/ui/startup_probe.h"
#include "app/widgets/app_header_actions.h"
#include "app/widgets/confirm_sync_file_size.h"
#include "db/lock_recovery/database_lock_recovery.h"
#include "db/lock_recovery/database_recovery_controller.h"
#include "design/widgets/keyboard_focus.h"
#include "design/widgets/type_ahead.h"
#include "engine/plugin_registry.h"
#include "engine/plugins/audio_recording.h"
#include "engine/plugins/url_launcher.h"
#include "features/ai/runtime/widgets/local_model_dialogs.h"
#include "features/composer/ui/transcription_channel.h"
#include "features/composer/widgets/composer_factory.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/settings_screen/providers/preference_controllers.h"
#include "features/thought_editor/media/dropped_notes.h"
#include "features/thought_editor/media/media_transfer.h"
#include "features/thought_editor/providers/thought_editor_providers.h"
#include "utils/sync_file_size_limits.h"

namespace kestrova::app {

namespace {

void showHomeSnackbar(Gtk::Widget& context, home::HomeSnackbar message) {
    SnackbarOptions options;
    options.isError = message.isError;
    options.duration = message.duration;
    if (!message.icon.empty()) {
        options.icon = message.icon;
    }
    if (!message.actionLabel.empty()) {
        options.actionLabel = message.actionLabel;
        options.onActionPressed = [action = message.onAction](std::function<void()> done) {
            if (action) {
                action();
            }
            done();
        };
    }
    if (!message.tappableText.empty()) {
        options.tappableText = message.tappableText;
        options.onTappableTextPressed = [tap = message.onTappableText](std::function<void()> done) {
            if (tap) {
                tap();
            }
            done();
        };
    }
    showCustomSnackbar(context, message.message, std::move(options));
}

}  // namespace

// The "File Too Large" notice over the app's frame for a file of `bytes`; files under the limit
// pass. Every file taken into a note is checked, whether cloud sync is on or not.
Task<bool> MainApp::confirmAttachmentSize(Gtk::Widget* frame, std::int64_t bytes) {
    if (frame == nullptr) {
        co_return bytes < utils::kSyncFileSizeLimitBytes;
    }
    auto asking = confirmSyncFileSize(*frame, bytes, true);
    co_return co_await std::move(asking);
}

void MainApp::installHomeScreen(const db::DatabaseSlot& slot, engine::PluginRegistry* plugins,
                                LaunchOptions launch) {
    home::HomeHost host = homeHost(slot, plugins, launch);
    host.filesDroppedOnList = notesFromDroppedFiles();
    aiChat_ = makeAiChat();
    aiChat_->fillHomeHost(host);
    aiChat_->setUrlLauncher(plugins != nullptr ? plugins->find<platform::UrlLauncher>() : nullptr);
    // The sidebar's search box, the header's search button, the pull to search and the empty
    // pane's "Search notes" open quick open, as Ctrl+O does (the sheet host refuses a second sheet
    // while one is open). The finder is made after the home screen, so it is looked up when asked.
    host.openSearch = [this] {
        if (finder_) {
            finder_->openQuickOpen();
        }
    };
    host.headerStatus = homeHeaderStatus();
    installHomeRoute(std::move(host));
}

// The host's fields that need neither the chat panel nor the finder.
home::HomeHost MainApp::homeHost(const db::DatabaseSlot& slot, engine::PluginRegistry* plugins,
                                 const LaunchOptions& launch) {
    home::HomeHost host;
    composer::ComposerEnvironment composerEnvironment;
    if (plugins != nullptr) {
        composerEnvironment.recorder = plugins->find<platform::AudioRecorder>();
    }
    composerEnvironment.transcription = composer::channelTranscriptionInvoker();
    host.composerFactory = composer::makeComposerFactory(container_, composerEnvironment);
    host.startInComposer = launch.capture;
    host.showSnackbar = showHomeSnackbar;
    host.pushRoute = [](const std::string& name) { appRouter().pushNamed(name); };
    host.reopenDatabase = [slot]() -> Task<void> {
        db::DatabaseRecoveryController controller(slot);
        auto reopening = controller.reopen();
        co_await std::move(reopening);
    };
    // The home's recovery is the data management screen's, without its dialog: the damaged file
    // is kept aside, and the steps go to the app's one recovery state, which the home shows.
    host.wipeDatabase = [this]() -> Task<void> {
        if (!account_) {
            throw std::runtime_error("The account is not set up yet.");
        }
        auto wiping = account_->wipeForRecovery();
        co_await std::move(wiping);
    };
    host.resyncAfterWipe = [this, alive = lifetime_.token()]() -> Task<bool> {
        if (!alive.isAlive() || !account_ || !account_->account()->state().cloudSyncAllowed()) {
            co_return false;
        }
        auto syncing = account_->runManualSync(false, false);
        const auto result = co_await std::move(syncing);
        co_return result.has_value();
    };
    host.recoverLockedDatabase = [this](std::exception_ptr error) {
        return lockRecovery_->recoverNow(std::move(error));
    };
    host.cloudSyncAllowed = [this] {
        return account_ && account_->account()->state().cloudSyncAllowed();
    };
    host.syncIndicator = [this]() -> std::unique_ptr<Gtk::Widget> {
        return account_ ? account_->makeSyncIndicator() : nullptr;
    };
    host.editorFactory = [this](std::int64_t thoughtId) -> std::unique_ptr<Gtk::Widget> {
        return makeThoughtEditorPage(thoughtId, false, true, nullptr, true, true);
    };
    // The Labs switches that add Tasks and Calendar to the sidebar and the rail.
    host.advancedViews = [this] {
        const auto views = advancedViewsNow(container_);
        return home::HomeViews{.tasks = views && views->showTasks,
                               .calendar = views && views->showCalendar};
    };
    host.watchAdvancedViews = [this](std::function<void()> changed) {
        return container_.listen(
            settings::advancedViewsSettingsProvider,
            [changed = std::move(changed)](const auto&) { changed(); }, false);
    };
    host.downloadingNotesCard = [this] {
        return account_ ? account_->makeDownloadingNotesCard() : nullptr;
    };
    return host;
}

// Each file dropped on the note list becomes a note of its own in the selected folder.
std::function<void(Gtk::Widget&, home::ListFileDrop)> MainApp::notesFromDroppedFiles() {
    return [this](Gtk::Widget&, home::ListFileDrop drop) {
        auto services = thought_editor::readThoughtEditorServices(container_);
        if (services.thoughts == nullptr || services.media == nullptr) {
            return;
        }
        std::vector<media::PickedAttachment> pictures;
        if (!drop.imageBytes.empty()) {
            pictures.push_back(
                {std::move(drop.imageBytes), drop.imageMimeType, media::defaultPastedImageName()});
        }
        auto run = [](MainApp* self, LifetimeToken alive,
                      Task<media::DroppedNotesResult> creating) -> Task<void> {
            const media::DroppedNotesResult result = co_await std::move(creating);
            if (!alive.isAlive() || !self->frame_) {
                co_return;
            }
            // Each file refused for its size is explained in turn before the list says more.
            for (int i = 0; i < result.tooLarge; ++i) {
                auto telling =
                    confirmAttachmentSize(self->frame_.get(), utils::kSyncFileSizeLimitBytes);
                co_await std::move(telling);
                if (!alive.isAlive() || !self->frame_) {
                    co_return;
                }
            }
            if (result.created.empty()) {
                showCustomSnackbar(*self->frame_, "Drop files onto the note list to create notes");
            }
        };
        spawn(run(this, lifetime_.token(),
                  media::createThoughtsFromDroppedFiles(
                      services.thoughts, services.media,
                      services.mediaFolder ? media::LocalMediaStore(*services.mediaFolder)
                                           : media::LocalMediaStore(),
                      std::move(drop.paths), std::move(pictures), drop.folderId)),
              "notes from dropped files");
    };
}

// The header's action row with its status glyphs: the on-device models' download ring (shown
// while one downloads), the search model's pill and the indexing mark. The home screen has
// its own folder, settings and sync controls, so the row carries no section buttons.
std::function<std::unique_ptr<Gtk::Widget>()> MainApp::homeHeaderStatus() {
    return [this]() -> std::unique_ptr<Gtk::Widget> {
        AppHeaderActionsConfig config;
        config.showSections = false;
        config.signedOutTrailing = AppHeaderSignedOutTrailing::none;
        AppHeaderActionsPorts ports;
        ports.statusGlyph = [this, searchGlyphs = headerSearchGlyphs(container_)](
                                HeaderItemKind kind, bool compact) -> std::unique_ptr<Gtk::Widget> {
            auto glyph = kind == HeaderItemKind::modelDownloads
                             ? ai::makeLocalModelDownloadGlyph(container_, compact)
                             : searchGlyphs(kind, compact);
            if (!glyph) {
                return nullptr;
            }
            // The row shows what it packs; the slot keeps a glyph's own hidden state.
            auto slot = std::make_unique<Gtk::Box>();
            slot->pack_start(*Gtk::manage(glyph.release()), Gtk::PACK_SHRINK);
            return slot;
        };
        ports.sensitiveIndicator = [this](const HeaderButtonMetrics&) {
            return sensitiveHeaderEye(container_);
        };
        auto row = std::make_unique<AppHeaderActions>(config, std::move(ports));
        row->show();
        return row;
    };
}

// The assistant's chat panel, over the frame's overlay and toasts.
std::unique_ptr<AiChatWiring> MainApp::makeAiChat() {
    return std::make_unique<AiChatWiring>(
        container_, [this]() -> Gtk::Overlay* { return frame_.get(); },
        [this](const std::string& message, bool isError) {
            SnackbarOptions options;
            options.isError = isError;
            showCustomSnackbar(*frame_, message, options);
        });
}

bool MainApp::keyboardInHomeNote() {
    Gtk::Widget* focus = frame_ ? design::keyboardFocus(*frame_) : nullptr;
    for (Gtk::Widget* w = focus; w != nullptr; w = w->get_parent()) {
        if (auto* home = dynamic_cast<home::HomeScreen*>(w)) {
            return design::keyboardWithin(home->workspace());
        }
    }
    return false;
}

// The home route builds a new screen over the host for every home navigation.
void MainApp::installHomeRoute(home::HomeHost host) {
    appScreenRegistry().setFactory(
        ScreenKind::home,
        [this, host](const ScreenContext& context) -> std::unique_ptr<Gtk::Widget> {
            const bool typing = keyboardInHomeNote();
            auto screen = std::make_unique<home::HomeScreen>(container_, host);
            // Leaving home on a wide window keeps the folder it showed for the way back; a page
            // pushed over it (home still under it) is not leaving.
            screen->signal_unmap().connect([this, raw = screen.get()] {
                if (raw->desktopLayout() && !homeInStack()) {
                    rememberDesktopHomeFolder(container_);
                }
            });
            // The note, chat or new note the route carries (a notification, a link, a file, the
            // palette): the router builds a new screen for every home navigation.
            if (const auto* args = std::get_if<HomeScreenArgs>(&context.entry.route.args)) {
                // Someone typing in a note as the link to one arrives types on in the note it
                // opens: the keyboard goes with the home it was in, so the keys typed until that
                // note's text is shown are held for it.
                const bool takeKeyboard = typing && args->thoughtId.has_value();
                if (takeKeyboard && frame_) {
                    design::TypeAhead::holdFor(*frame_);
                }
                screen->applyRouteTarget({.thoughtId = args->thoughtId,
                                          .folderId = args->folderId,
                                          .revealInList = args->openInEditor,
                                          .openAi = args->openAi,
                                          .compose = args->compose,
                                          .takeKeyboard = takeKeyboard});
                if (auto* window =
                        frame_ ? dynamic_cast<Gtk::Window*>(frame_->get_toplevel()) : nullptr) {
                    screen->takeKeyboardFromReplacedHome(*window);
                }
            }
            aiChat_->bindHome(*screen);
            useReminderSheet(*screen);
            probeFirstListDraw(*screen);
            onFirstListDraw(*screen, [this] { afterFirstList_->listDrawn(); });
            releaseMemoryAfterFirstListDraw(*screen);
            screen->show();
            return screen;
        });
}

}  // namespace kestrova::app
