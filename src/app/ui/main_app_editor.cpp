// The note page's place in the app: its options over the app's container, the frame's toasts,
// the router, the finder, the sensitive vault and the chat panel, its services with the
// database's recovery, and the media host over the sync engine's downloads.
#include "app/frame/ui/app_frame.h"
#include "app/frame/ui/custom_snackbar.h"
#include "app/router/app_router.h"
#include "app/router/route_table.h"
#include "app/startup/media_download_source.h"
#include "app/ui/ai_chat_wiring.h"
#include "app/ui/ai_editor_wiring.h"
#include "app/ui/editor_link_search.h"
#include "app/ui/editor_processing_sheet.h"
#include "app/ui/festive_editor_wiring.h"
#include "app/ui/finder_wiring.h"
#include "app/ui/insight_screens.h"
#include "app/ui/lifecycle_relay.h"
#include "app/ui/main_app.h"
#include "app/ui/reminder_sheet_wiring.h"
#include "app/ui/star_map_screens.h"
#include "app/widgets/email_copy_button.h"
#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"
#include "document/formulas/inline_calculator_editor.h"
#include "features/ai/chat/widgets/ai_chat_feature.h"
#include "features/ai/chat/widgets/ai_chat_panel.h"
#include "features/cloud_sync/account/sync_state_rules.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/home_screen/providers/editor_workspace_provider.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "features/hover_peek/widgets/text_link_peek.h"
#include "features/search/sheets/services/search_providers.h"
#include "features/sensitive/widgets/sensitive_marking.h"
#include "features/sensitive/widgets/sensitive_prompts.h"
#include "features/thought_editor/export/ui/pdf_export_action.h"
#include "features/thought_editor/media/ui/media_embeds.h"
#include "features/thought_editor/providers/thought_editor_providers.h"
#include "features/thought_editor/state/insight_source_ports.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/repository_providers.h"
#include "notes/providers/task_providers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::app {

namespace {

// Turns an editor toast into snackbar options. The message is not part of them: callers pass it to
// showCustomSnackbar themselves, and rootToast still adds its own placement to the result.
SnackbarOptions editorSnackbar(const thought_editor::EditorToast& toast) {
    SnackbarOptions shown;
    shown.isError = toast.isError;
    shown.duration = toast.duration;
    // An empty icon name means none was chosen, so the snackbar keeps its default icon setting.
    if (!toast.icon.empty()) {
        shown.icon = toast.icon;
    }
    // The button needs both its label and its callback. With one of them missing the toast still
    // shows, without an action.
    if (toast.actionLabel && toast.onAction) {
        shown.actionLabel = toast.actionLabel;
        // The callback is copied out of the toast, which is only borrowed here, so the button
        // works after the toast object has gone. The action runs before done is told that the
        // press was handled.
        shown.onActionPressed = [action = toast.onAction](std::function<void()> done) {
            action();
            done();
        };
    }
    return shown;
}

// The media host's parts that need only the note's embeds.
std::shared_ptr<thought_editor::view::ThoughtEditorPageOptions::MediaHost> mediaHostOver(
    std::shared_ptr<media::MediaEmbeds> embeds) {
    // Each closure below holds the embeds by shared pointer, so they live as long as the host or a
    // copy of one of its functions. The host gets no PDF export here, since that needs the note's
    // state: addMediaHost adds it.
    auto host = std::make_shared<thought_editor::view::ThoughtEditorPageOptions::MediaHost>();
    host->createWidget = [embeds](const thought_editor::BlockPtr& block) {
        return embeds->create(block);
    };
    host->updateWidget = [embeds](Gtk::Widget& widget, const thought_editor::BlockPtr& block) {
        return embeds->update(widget, block);
    };
    // The function that starts a drag comes from the view after the embeds were built, so it is
    // written into their own context instead of being passed at construction. A later call
    // replaces the earlier function.
    host->setStartBlockDrag =
        [embeds](std::function<bool(const std::string&, double, double)> start) {
            embeds->context().startBlockDrag = std::move(start);
        };
    // The embeds were given the address of the first editor in mediaEmbedContext. When the page
    // swaps its editor, this hands them the new address, so that they stop working on the old one.
    host->editorReplaced = [embeds](thought_editor::Editor& editor) { embeds->setEditor(&editor); };
    host->blockDragged = [embeds](const std::string* nodeId) {
        // A null id means that no block is being dragged and becomes an empty optional. Otherwise
        // the string is copied, so the view's pointer has to be valid for this call only.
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
        [embeds](const std::string& assetId,
                 std::function<void(std::vector<thought_editor::view::ClipboardPicture>)> done) {
            // The picture's forms come back through a callback, so done moves into it and is
            // called from there, even when there are no forms; the list is then empty.
            embeds->clipboardFormsOf(
                assetId, [done = std::move(done)](media::MediaEmbeds::ClipboardForms forms) {
                    std::vector<thought_editor::view::ClipboardPicture> pictures;
                    for (auto& [mime, bytes] : forms) {
                        // The callback owns the forms, so the bytes, which can be large, are moved
                        // into the list and not copied.
                        pictures.push_back({mime, std::move(bytes)});
                    }
                    done(std::move(pictures));
                });
        };
    host->assetsAreLocal = [embeds](std::vector<std::string> ids, std::function<void(bool)> done) {
        embeds->assetsBelongToOpenNote(std::move(ids), std::move(done));
    };
    host->dropFiles = [embeds](thought_editor::view::DroppedFiles files,
                               std::optional<thought_editor::DocumentPosition> at) {
        // The image bytes are moved out of the drop, which this closure received by value. The
        // position may be empty and is passed on as it came.
        embeds->insertDropped(files.paths, files.imageMimeType, std::move(files.imageBytes), at);
    };
    return host;
}

}  // namespace

// Builds a note page in three steps: the options are filled, the services are read and lend the
// media host their asset repository, then both are moved into the page. What needs a finished page
// (lifecycle relay, finder jumps, processing sheet) is attached last. The options must be complete
// before the move, as nothing set on the local object afterwards reaches the page.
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
        addInsightViews(options);
    }
    addEditorToasts(options);
    addVaultOptions(options);
    // The page gets a bare pointer and does not own the repository, which has to outlive the page.
    options.taskMetadata = container_.read(notes::taskMetadataRepositoryProvider).get();
    options.editReminder = editorReminderSheet();
    std::shared_ptr<EditorProcessingSheet> processingSheet = addProcessingPane(options, homePane);
    options.emailCopyButton = [](const std::string& address) -> Gtk::Widget* {
        // Gtk::manage leaves the button's deletion to the container it is put into, so the caller
        // must add it to one.
        return Gtk::manage(new EmailCopyButton(address));
    };
    addEditorNavigation(options, embedded, sourcePane);
    addEditorTextAids(options);
    wireAiEditor(container_, thoughtId, options);
    wireFestiveEditor(options);
    // The AI sheet over the note shows the chat panel in its sheet host.
    options.ai.sheet.content = [this](std::function<void()> close) -> std::unique_ptr<Gtk::Widget> {
        // The chat feature is looked up when the sheet opens, not when the page is made. While
        // there is none, the content is null.
        return aiChat_ ? aiChat_->feature().makePanel(ai::AiChatHostKind::sheet, std::move(close))
                       : nullptr;
    };
    auto services = editorServices();
    // Has to come before the services are moved into the page, because it reads their media
    // repository.
    addMediaHost(options, services.media);
    auto page = std::make_unique<thought_editor::view::ThoughtEditorPage>(
        thoughtId, std::move(services), std::move(options));
    relayLifecycleToEditor(editorLifecycle_, *page);
    if (finder_) {
        finder_->attachJumps(*page, thoughtId);
    }
    // Null for the home pane, which has no sheet of its own. Elsewhere processNote already holds
    // the sheet, but the sheet could not be tied to its page until the page existed.
    if (processingSheet) {
        processingSheet->attachTo(*page);
    }
    return page;
}

// The insight's source chip and its sources list.
void MainApp::addInsightViews(thought_editor::view::ThoughtEditorPageOptions& options) {
    options.insightSourceChip = [this](std::int64_t insightId, std::function<void()> open) {
        return insightSourceChip(container_, insightId, std::move(open));
    };
    options.insightSourcesSection = [this](std::int64_t insightId) {
        // The frame is passed as a function, so the section finds the frame of the moment it asks
        // and gets null when there is none.
        return insightSourcesSection(
            container_, insightId, [this]() -> Gtk::Widget* { return frame_.get(); }, urls_);
    };
}

// Toasts over the page, and those that stay on the frame.
void MainApp::addEditorToasts(thought_editor::view::ThoughtEditorPageOptions& options) {
    options.actionToast = [](Gtk::Widget& page, const thought_editor::EditorToast& t) {
        showCustomSnackbar(page, t.message, editorSnackbar(t));
    };
    // Archive and delete toasts stay on the frame, so their Undo works after the editor went.
    options.rootToast = [this](const thought_editor::EditorToast& t) {
        // The page may be gone when this runs, so the toast depends on the frame and is dropped
        // when there is no frame.
        if (frame_) {
            auto shown = editorSnackbar(t);
            shown.belowTopAppBar = true;
            showCustomSnackbar(*frame_, t.message, std::move(shown));
        }
    };
    options.toast = [](Gtk::Widget& page, const std::string& message) {
        showCustomSnackbar(page, message);
    };
}

// The sensitive folders for the actions menu, and the vault's state and marks.
void MainApp::addVaultOptions(thought_editor::view::ThoughtEditorPageOptions& options) {
    // Heard from the first editor on (the database is open by then).
    if (!sensitiveFoldersListener_.isActive()) {
        // One subscription serves all editors of the app: the check above skips this once it is
        // active. The callback holds the shared set and not the app object, and the editors'
        // options read that same set.
        sensitiveFoldersListener_ = container_.listen(
            notes::sensitiveRiverIdsProvider,
            [folders = sensitiveFolders_](const AsyncValue<std::set<std::int64_t>>& value) {
                // While the value is loading or has failed without data there is nothing to take
                // over, so the folders last heard stay in force.
                if (const auto* ids = value.valueOrNull()) {
                    *folders = *ids;
                }
            },
            true);
    }
    // Reads the shared set at each call and returns a copy, so an editor opened earlier also sees
    // folders marked since, and its copy does not change while it is used.
    options.sensitiveFolders = [folders = sensitiveFolders_] { return *folders; };
    options.vaultHidden = [this] {
        return container_.read(sensitive::sensitiveAccessProvider).isHidden();
    };
    // A mark from the editor tells the user as the folders' marks do: the first one on a device
    // without a PIN offers to set one.
    options.beginSensitiveMark = [this](Gtk::Widget& page) -> std::function<Task<void>()> {
        // The marking is made before the mark and announced after it, by the function returned
        // here. It is shared because that function must be copyable and carry the marking between
        // the two moments.
        auto marking = std::make_shared<sensitive::SensitiveMarking>(
            sensitive::SensitiveMarking::of(container_, page));
        // The caller has to keep this function until its task has finished: a coroutine lambda
        // finds its captures, here the marking, in the function object itself.
        return [marking]() -> Task<void> {
            auto announcing = marking->announce();
            co_await std::move(announcing);
        };
    };
    options.ensureSensitiveShown = [this](Gtk::Widget& page) {
        return sensitive::ensureSensitiveShown(container_, page);
    };
    options.watchVault = [this](std::function<void()> changed) -> std::shared_ptr<void> {
        // The untyped handle owns the subscription, so the page keeps it for as long as it wants
        // to hear changes. The callback passes no value on; vaultHidden gives the present state.
        return std::make_shared<ProviderSubscription>(container_.listen(
            sensitive::sensitiveAccessProvider,
            [changed = std::move(changed)](const sensitive::SensitiveAccess&) { changed(); }));
    };
}

// The note's processing pane: beside the home list, or over the editor elsewhere.
std::shared_ptr<EditorProcessingSheet> MainApp::addProcessingPane(
    thought_editor::view::ThoughtEditorPageOptions& options, bool homePane) {
    // Stays null for the home pane, which tells makeThoughtEditorPage that there is no sheet to
    // attach.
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
        // The closure shares the sheet with the page builder, so the sheet lives on in the page's
        // options after the builder returns.
        options.processNote = [processingSheet](const db::Thought& note) {
            processingSheet->open(note);
        };
    }
    return processingSheet;
}

// Where the page leads: the folder, a note beside it or full screen, back, and the picker of a
// note to link.
void MainApp::addEditorNavigation(thought_editor::view::ThoughtEditorPageOptions& options,
                                  bool embedded, bool sourcePane) {
    options.showFolder = [this](std::optional<std::int64_t> folder) {
        // The folder is selected before the route changes, so the home screen comes up with it
        // already chosen. An empty folder is handed to the selection as it is. On the home route
        // already, only the selection changes.
        container_.notifier(notes::selectedRiverIdProvider)->select(folder);
        if (appRouter().currentLocation() != "/") {
            appRouter().go("/");
        }
    };
    if (embedded) {
        // A note link clicked with Control held opens beside the pane (or as a tab).
        options.onOpenThought = [this](std::int64_t thoughtId) {
            // Without a workspace there is nowhere to open a second pane, and the click does
            // nothing.
            if (auto workspace = container_.read(notes::editorWorkspaceProvider)) {
                workspace->openInNewPane(thoughtId);
            }
        };
        options.openFullScreen = [](std::int64_t thoughtId) {
            // Pushed on top of the present route, so going back returns to the pane. Note 42, for
            // example, gives the route's id parameter the text "42".
            appRouter().push(namedLocation("edit-thought", {{"id", std::to_string(thoughtId)}}));
        };
    }
    if (sourcePane) {
        // A source taken out of (or deleted from) its insight closes the twin editor, when
        // there is a screen below it to go back to.
        options.isSourcePane = true;
        // Unlike the routed page below, a source pane stays where it is when there is nothing to
        // go back to.
        options.leaveEditor = [] {
            if (appRouter().canPop()) {
                appRouter().pop();
            }
        };
    }
    // Runs after the source pane's block, so for a page that is not embedded this handler is the
    // one that stays. An embedded page that is no source pane gets no leaveEditor at all.
    if (!embedded) {
        options.leaveEditor = [] {
            if (appRouter().canPop()) {
                appRouter().pop();
            } else {
                // With no route underneath, popping would leave nothing to show, so the home route
                // takes the page's place.
                appRouter().go("/");
            }
        };
    }
    options.pickNoteToLink = [this](std::int64_t excludedId,
                                    std::function<void(std::optional<std::int64_t>)> done) {
        if (finder_) {
            finder_->pickThoughtToLink(excludedId, std::move(done));
        } else {
            // The caller waits for an answer, so without a finder it is told at once that no note
            // was picked.
            done(std::nullopt);
        }
    };
}

// The link peek, the calculator and the link suggestions.
void MainApp::addEditorTextAids(thought_editor::view::ThoughtEditorPageOptions& options) {
    // A note link rested on with Control held shows that note's peek card.
    options.linkPeek =
        [this](Gtk::Widget& view) -> thought_editor::view::ThoughtEditorPageOptions::LinkHover {
        auto peek = std::make_shared<peek::TextLinkPeek>(container_, view);
        // The peek is made once per view and shared by the hover calls, so it can follow the
        // pointer from one call to the next.
        return [peek](const std::string* url, const Gdk::Rectangle& box, bool modifierHeld) {
            peek->pointerAt(url, box, modifierHeld);
        };
    };
    // The calculator follows its stored settings as they are now.
    options.calculatorSettings = [store = container_.read(preferencesStoreProvider)] {
        // The store is taken when the page is made, but the settings are loaded from it at each
        // call, so a changed setting reaches open editors. Without a store the defaults apply.
        return store ? calculator::loadInlineCalculatorSettings(*store)
                     : calculator::InlineCalculatorSettings{};
    };
    options.wikiLinkSearch = wikiLinkSearchOver(container_.read(search::thoughtSearchProvider));
    options.recommendedLinks = recommendedLinksOver(container_.read(databaseProvider));
    options.insightSources =
        notes::insightSourcePortsOver(container_.read(notes::insightsRepositoryProvider));
}

// Takes the services from the container and fills in the two that need the app itself: toasts on
// the frame and the recovery of a damaged database.
thought_editor::ThoughtEditorServices MainApp::editorServices() {
    auto services = thought_editor::readThoughtEditorServices(container_);
    services.showToast = [this](const std::string& message, bool) {
        if (frame_) {
            showCustomSnackbar(*frame_, message);
        }
    };
    services.recoverFromCorruption = [this] { return recoverFromCorruption(); };
    return services;
}

void MainApp::addMediaHost(thought_editor::view::ThoughtEditorPageOptions& options,
                           notes::MediaAssetsRepository* assets) {
    // Run later, once the page has its state. Each call makes new embeds for that state, while the
    // asset repository is borrowed from the services and must outlive the host.
    options.mediaHost = [assets, this](thought_editor::ThoughtEditorState& state) {
        auto embeds = std::make_shared<media::MediaEmbeds>(mediaEmbedContext(state, assets));
        auto host = mediaHostOver(embeds);
        // Captures the state by reference, so the host must not be used after the state has gone.
        host->exportPdf = [&state, assets, this](Gtk::Widget& parent, const std::string& title) {
            pdf::PdfExportRequest request;
            // The note and its document are read when the export is asked for, not when the host
            // is made, so the PDF follows the edits made up to then.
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
}

media::MediaEmbedContext MainApp::mediaEmbedContext(thought_editor::ThoughtEditorState& state,
                                                    notes::MediaAssetsRepository* assets) {
    media::MediaEmbedContext context;
    context.editor = &state.editor();
    context.assets = assets;
    // Asked anew at each call, since the state may have no note at first. A note with id 7 gives
    // 7; no note gives an empty value.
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
            // The engine is looked up at each call, so a page made before the engine existed still
            // finds it later. Until then there is no coordinator.
            return syncEngine_ ? syncEngine_->mediaDownloads() : nullptr;
        },
        [this]() -> std::optional<std::int64_t> {
            // Worked out from the engine's usage figures at the moment of asking, so it follows
            // what has been used since the page opened. Without an engine the amount is unknown,
            // which is not the same as zero bytes left.
            return syncEngine_ ? cloud_sync::remainingFileSyncBytes(syncEngine_->usageSnapshot())
                               : std::nullopt;
        });
    return context;
}

}  // namespace kestrova::app
