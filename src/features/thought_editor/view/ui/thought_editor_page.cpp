#include "features/thought_editor/view/ui/thought_editor_page.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/log/debug_log.h"
#include "core/text/utf.h"
#include "design/widgets/drawing_layer.h"
#include "design/widgets/keyboard_focus.h"
#include "design/widgets/theme_runtime.h"
#include "design/widgets/type_ahead.h"
#include "document/editor_clipboard.h"
#include "document/markdown_extensions.h"
#include "features/thought_editor/state/editor_toolbar.h"
#include "features/thought_editor/state/save_indicator.h"
#include "features/thought_editor/view/caret_follow.h"
#include "features/thought_editor/view/ui/note_picker_dialog.h"

namespace kestrova::thought_editor::view {
namespace {

// Loads the notes a cell may link to and shows the picker over them.
// A typed query of the note picker through the note search the "[[" panel uses.
Task<std::vector<formulas::NotePickerEntry>> searchLinkTargets(WikiLinkSearch search,
                                                               std::string query,
                                                               bool includeSensitive,
                                                               std::int64_t excluded) {
    auto searching = search(std::move(query), includeSensitive, true, excluded);
    const std::vector<WikiLinkSearchHit> hits = co_await std::move(searching);
    std::vector<formulas::NotePickerEntry> out;
    out.reserve(hits.size());
    for (const auto& hit : hits) {
        out.push_back({hit.thought.id, hit.thought.syncId, hit.thought.title});
    }
    co_return out;
}

Task<void> pickNote(notes::ThoughtsRepository* repository, std::int64_t excluded,
                    std::shared_ptr<bool> alive, Gtk::Widget* page,
                    std::function<void(std::optional<formulas::NotePickerEntry>)> done,
                    NotePickerSearch search) {
    std::vector<db::Thought> rows;
    try {
        auto loading = repository->noteLinkCandidates(excluded);
        rows = co_await std::move(loading);
    } catch (...) {
        rows.clear();
    }
    if (!*alive) {
        co_return;
    }
    std::vector<formulas::NotePickerEntry> notes;
    notes.reserve(rows.size());
    for (const auto& row : rows) {
        notes.push_back({row.id, row.syncId, row.title});
    }
    pickNoteWithDialog(dynamic_cast<Gtk::Window*>(page->get_toplevel()), std::move(notes),
                       std::move(done), std::move(search));
}

// The row of the note the app's picker chose: its title and sync id go into the link.
Task<void> linkTargetRow(notes::ThoughtsRepository* repository, std::int64_t id,
                         std::shared_ptr<bool> alive,
                         std::function<void(std::optional<formulas::NotePickerEntry>)> done) {
    std::optional<db::Thought> row;
    try {
        auto loading = repository->getThoughtById(id);
        row = co_await std::move(loading);
    } catch (const std::exception& e) {
        g_warning("reading the note to link failed: %s", e.what());
    }
    if (!*alive) {
        co_return;
    }
    if (!row) {
        done(std::nullopt);
        co_return;
    }
    done(formulas::NotePickerEntry{row->id, row->syncId, row->title});
}

// A character offset of the entry as a UTF-16 offset of its text.
long utf16Offset(const std::string& text, int chars) {
    const char* start = text.c_str();
    const char* at = g_utf8_offset_to_pointer(start, std::max(chars, 0));
    const auto bytes = std::min<std::size_t>(static_cast<std::size_t>(at - start), text.size());
    return static_cast<long>(text::utf8ToUtf16Offset(text, bytes));
}

constexpr unsigned kLoadRetryMs = 2000;  // between reads of a note that could not be read

// What a note that could not be read means to the user. The error's own text (its result code,
// the statement) goes to the log only: "SqliteException(…)" and SQL are never shown.
std::string loadFailureMessage(const std::string& error) {
    constexpr std::string_view kPrefix = "SqliteException(";
    int primary = -1;
    if (const auto at = error.find(kPrefix); at != std::string::npos) {
        try {
            primary = std::stoi(error.substr(at + kPrefix.size())) & 0xff;
        } catch (const std::exception&) {
        }
    }
    switch (primary) {
        case 13:  // full
            return "This note can't be opened right now: the disk is full. It opens again as soon "
                   "as there is room.";
        case 8:   // read-only
        case 3:   // permission
        case 23:  // authorization
        case 14:  // cannot open
            return "This note can't be opened right now: Kestrova's data folder can't be used. "
                   "It opens again once the folder can be read and written.";
        case 10:  // disk I/O
            return "This note can't be opened right now: the disk reported an error. It opens "
                   "again once the disk works.";
        case 11:  // damaged
        case 26:
            return "This note can't be opened: the notes database is damaged.";
        case 5:  // busy
        case 6:
            return "This note can't be opened right now: the notes database is busy. It opens "
                   "again in a moment.";
        default:
            return "This note can't be opened right now. Kestrova keeps trying.";
    }
}

}  // namespace

ThoughtEditorPage::ThoughtEditorPage(std::int64_t thoughtId, ThoughtEditorServices services,
                                     ThoughtEditorPageOptions options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      options_(std::move(options)),
      thoughts_(services.thoughts),
      database_(services.database),
      timers_(services.timers),
      state_(std::make_unique<ThoughtEditorState>(thoughtId, std::move(services),
                                                  options_.controller)) {
    get_style_context()->add_class("kv-thought-editor-page");
    title_.set_placeholder_text("Title");
    title_.signal_changed().connect([this] { onTitleChanged(); });
    title_.signal_focus_in_event().connect([this](GdkEventFocus*) {
        state_->setTitleFocused(true);
        return false;
    });
    title_.signal_focus_out_event().connect([this](GdkEventFocus*) {
        state_->setTitleFocused(false);
        return false;
    });
    title_.signal_key_press_event().connect([this](GdkEventKey* e) { return onKeyPress(e); },
                                            false);
    // The title's Enter continues in the document.
    title_.signal_activate().connect([this] {
        if (view_) {
            view_->grab_focus();
        }
    });
    cloudBar_ = std::make_unique<CloudChangeBar>(*state_);
    buildChrome();
    header_.pack_start(leave_, false, false);
    header_.pack_start(crumbBox_, false, false);
    for (auto* button : {&back_, &forward_}) {
        button->set_no_show_all(true);
        header_.pack_start(*button, false, false);
    }
    back_.setOnPressed([this] { navigateBack(); });
    forward_.setOnPressed([this] { navigateForward(); });
    // Beside the folder, the status screens name themselves where the title stood.
    statusTitle_.set_xalign(0);
    statusTitle_.set_ellipsize(Pango::ELLIPSIZE_END);
    statusTitle_.get_style_context()->add_class("kv-status-title");
    statusTitle_.set_no_show_all(true);
    header_.pack_start(statusTitle_, true, true);
    savingIcon_.set_from_icon_name("document-save-symbolic", Gtk::ICON_SIZE_BUTTON);
    savingIcon_.get_accessible()->set_name("Saving");
    savingIcon_.set_tooltip_text("Saving");
    savingPill_.pack_start(savingIcon_, false, false);
    if (options_.embedded) {
        savingText_.set_markup("<b>Saving</b>");
        savingPill_.pack_start(savingText_, false, false);
    }
    saving_.pack_start(savingPill_, false, false);
    saving_.get_style_context()->add_class("kv-saving-badge");
    failureBadge_ = std::make_unique<SaveFailureBadge>([this] { state_->retryFailedWrite(); });
    undo_.setOnPressed([this] { stepHistory(false); });
    redo_.setOnPressed([this] { stepHistory(true); });
    header_.pack_end(actions_, false, false);
    // An embedded editor can open its note as the routed, full-size editor.
    if (options_.embedded && options_.openFullScreen) {
        fullScreen_.setOnPressed([this] {
            if (actionsMenu_ && actionsMenu_->menuShown()) {
                actionsMenu_->toggle();
            }
            if (state_->activeThoughtId() > 0) {
                options_.openFullScreen(state_->activeThoughtId());
            }
        });
        header_.pack_end(fullScreen_, false, false);
    }

    if (options_.mediaHost) {
        media_ = options_.mediaHost(*state_);
    }
    if (media_ && media_->exportPdf) {
        export_.setOnPressed([this] { media_->exportPdf(*this, title_.get_text()); });
        header_.pack_end(export_, false, false);
    }
    header_.pack_end(redo_, false, false);
    header_.pack_end(undo_, false, false);
    header_.pack_end(linkNote_, false, false);
    header_.pack_end(*failureBadge_, false, false);
    header_.pack_end(*cloudBar_, false, false);
    header_.set_margin_start(8);
    header_.set_margin_end(8);
    // In a narrow pane the header gives up its shortcuts (each is also a key or in the note's
    // menu), so the page never asks for more than the pane has. The note's place goes last: it
    // is said nowhere else, and its label is cut short before it has to go.
    header_.setOptional(export_, 2);
    header_.setOptional(linkNote_, 3);
    header_.setOptional(redo_, 4);
    header_.setOptional(undo_, 5);
    header_.setOptional(forward_, 6);
    header_.setOptional(back_, 7);
    header_.setOptional(fullScreen_, 8);
    header_.setOptional(crumbBox_, 9);
    pack_start(header_, false, false);
    // The title block: 22 above the title, 8 below the block.
    title_.set_margin_top(22 - 6);
    titleLinks_.set_margin_top(6);
    titleLinks_.set_no_show_all(true);
    titleBlock_.pack_start(title_, false, false);
    titleBlock_.pack_start(titleLinks_, false, false);
    titleBlock_.set_margin_bottom(8);
    titleBlock_.show_all();
    // The pills and chips scroll with the title they belong to, under it.
    pillsRow_.set_margin_top(14);
    pillsRow_.set_no_show_all(true);
    insightChipSlot_.set_no_show_all(true);
    insightChipSlot_.set_halign(Gtk::ALIGN_START);
    pillsRow_.pack_start(insightChipSlot_, false, false);
    titleBlock_.pack_start(pillsRow_, false, false);
    const auto followPills = [this] {
        pillsRow_.set_visible(insightChipSlot_.get_visible() || (chips_ && chips_->get_visible()));
    };
    pillsFollow_.push_back(insightChipSlot_.signal_show().connect(followPills));
    pillsFollow_.push_back(insightChipSlot_.signal_hide().connect(followPills));
    buildAi();
    buildNoteActions();
    if (options_.taskMetadata != nullptr) {
        ScheduleChipsHost chips;
        chips.tasks = options_.taskMetadata;
        chips.actions = actionsHost_;
        chips.note = [this]() -> const db::Thought* {
            const auto& row = state_->currentThought();
            return row ? &*row : nullptr;
        };
        chips.sensitiveFolders = options_.sensitiveFolders;
        chips.askEdit = options_.askDateEdit;
        chips.pickDateTime = options_.pickDateTime;
        chips.confirmRestore = options_.confirmRestore;
        chips.editReminder = options_.editReminder;
        chips_ = std::make_unique<ScheduleChipsRow>(std::move(chips));
        pillsRow_.pack_start(*chips_, false, false);
        pillsFollow_.push_back(chips_->signal_show().connect(followPills));
        pillsFollow_.push_back(chips_->signal_hide().connect(followPills));
        followPills();
    }
    findBar_ = std::make_unique<FindBar>(*state_, [this] {
        if (view_) {
            view_->grab_focus();
        }
    });
    findBar_->set_margin_start(8);
    findBar_->set_margin_end(8);
    findBar_->setListener(
        [this](const std::optional<DocumentSelection>& made) { onFindChanged(made); });
    findBar_->setCellMatchHandler([this](const FindMatch& match, bool focus) {
        if (view_) {
            view_->showTableMatch(match.nodeId, match.cellId, match.start, match.end, focus);
        }
    });
    findBar_->field().signal_key_press_event().connect(
        [this](GdkEventKey* e) { return onKeyPress(e); }, false);
    pack_start(*findBar_, false, false);

    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_vexpand(true);
    // The text view asks a new size whenever its widest line grows (a key at the end of it):
    // the scroller's own size never depends on its content, so the relayout stays inside it
    // instead of running from the window down through every pane.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_resize_mode(GTK_CONTAINER(scroller_.gobj()), GTK_RESIZE_QUEUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    overlay_.add(scroller_);
    dragCard_.get_style_context()->add_class("kv-drag-preview");
    auto dragCss = Gtk::CssProvider::create();
    dragCss->load_from_data(
        ".kv-drag-preview { background-color: @theme_base_color; border-radius: 10px;"
        " border: 1px solid alpha(@borders, 0.45); padding: 9px 12px; font-size: 12px;"
        " box-shadow: 0 5px 16px alpha(black, 0.12); }");
    dragCard_.get_style_context()->add_provider(dragCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    dragCard_.set_halign(Gtk::ALIGN_START);
    dragCard_.set_valign(Gtk::ALIGN_START);
    dragCard_.set_xalign(0);
    dragCard_.set_lines(3);
    dragCard_.set_line_wrap(true);
    dragCard_.set_ellipsize(Pango::ELLIPSIZE_END);
    dragCard_.set_size_request(200, -1);
    dragCard_.set_max_width_chars(1);  // the size request sets the width
    dragCard_.set_opacity(0.88);
    dragCard_.set_no_show_all(true);
    design::addDrawingLayer(overlay_, dragCard_);
    dragImage_.set_halign(Gtk::ALIGN_START);
    dragImage_.set_valign(Gtk::ALIGN_START);
    dragImage_.set_no_show_all(true);
    design::addDrawingLayer(overlay_, dragImage_);
    linkTooltip_.set_name("editor-link-tooltip");
    linkTooltip_.get_style_context()->add_class("kv-link-tooltip");
    auto tooltipCss = Gtk::CssProvider::create();
    tooltipCss->load_from_data(
        ".kv-link-tooltip { background-color: alpha(@theme_base_color, 0.96); border-radius: 8px;"
        " padding: 7px 10px; box-shadow: 0 3px 10px alpha(black, 0.18); }");
    linkTooltip_.get_style_context()->add_provider(tooltipCss,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    linkTooltip_.set_halign(Gtk::ALIGN_START);
    linkTooltip_.set_valign(Gtk::ALIGN_START);
    linkTooltip_.set_xalign(0);
    linkTooltip_.set_lines(2);
    linkTooltip_.set_line_wrap(true);
    linkTooltip_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    linkTooltip_.set_ellipsize(Pango::ELLIPSIZE_END);
    linkTooltip_.set_max_width_chars(1);  // the size request sets the width
    linkTooltip_.set_no_show_all(true);
    design::addDrawingLayer(overlay_, linkTooltip_);
    // The badge floats at the right just below the header and lets the pointer through: showing
    // and hiding it after every key repaints its own few pixels, never the header's row.
    auto savingCss = Gtk::CssProvider::create();
    savingCss->load_from_data(
        ".kv-saving-badge { background-color: alpha(@theme_base_color, 0.96); border-radius: 12px;"
        " padding: 4px 9px; border: 1px solid alpha(@theme_selected_bg_color, 0.25);"
        " }");
    saving_.get_style_context()->add_provider(savingCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    saving_.set_halign(Gtk::ALIGN_END);
    saving_.set_valign(Gtk::ALIGN_START);
    saving_.set_margin_end(12);
    saving_.set_margin_top(6);
    design::addDrawingLayer(overlay_, saving_);
    surface_.add(overlay_);
    pack_start(surface_, true, true);
    applySurface();
    surfaceTheme_ =
        design::ThemeRuntime::instance().signalChanged().connect([this] { applySurface(); });
    reading_ = design::makeCentredScrollColumn(readingColumnFor(options_.embedded).maxWidth);
    scroller_.add(*reading_);
    scroller_.get_vadjustment()->signal_value_changed().connect([this] { onScrolled(); });
    // The wheel or the touchpad while a place is being restored: the user's scroll wins.
    scroller_.signal_scroll_event().connect(
        [this](GdkEventScroll*) {
            restoreInterrupted_ = restoring_.has_value();
            return false;
        },
        false);
    scroller_.get_vadjustment()->signal_changed().connect([this] { keepScrollInRange(); });
    // Below an insight's text, in the view's footer.
    insightSectionSlot_.set_no_show_all(true);
    message_.set_vexpand(true);
    pack_start(message_, true, true);
    show_all_children();
    // Until the note arrives (the document and its chrome follow the first load).
    showMessage("Loading...", "Loading...");

    stateListener_ = state_->addListener([this](EditorStateChange c) { onStateChange(c); });
    state_->setScrollPlaceReader([this] { return shownPlace(); });
    state_->setFestiveReaction([this](FestiveWord word) { answerFestiveWord(word); });
    if (options_.watchVault) {
        vaultWatch_ = options_.watchVault([this] { applyVaultGate(); });
    }
    state_->setFocusTitleWhenLoaded(options_.focusTitle);
    state_->init();
    showSaveState();
}

ThoughtEditorPage::~ThoughtEditorPage() {
    *alive_ = false;
    for (auto& follow : pillsFollow_) {
        follow.disconnect();
    }
    surfaceTheme_.disconnect();
    ai_.reset();
    vaultWatch_.reset();
    holdTimer_.disconnect();
    linkTooltipTimer_.disconnect();
    actionsMenu_.reset();
    scrollRest_.disconnect();
    loadRetry_.disconnect();
    if (spotlightTick_ != 0) {
        remove_tick_callback(spotlightTick_);
    }
    slashUpdate_.disconnect();
    wikiPanel_.reset();
    drag_.reset();
    selectionToolbar_.reset();
    emailRefresh_.disconnect();
    emails_.reset();
    slashMenu_.reset();
    // The state remembers where the note was left once the view is gone.
    state_->setScrollPlaceReader([place = shownPlace()] { return place; });
    restorePoll_.disconnect();
    if (restoreTick_ != 0) {
        remove_tick_callback(restoreTick_);
    }
    state_->removeListener(stateListener_);
    // The view lets go of the editor first; the state then hands unsaved edits to the registry
    // of writes in flight, so they are saved within the usual delay although the page is gone.
    if (view_) {
        view_->landPendingPastes();  // a paste still being read goes into the note, to be saved
        dropView();
    }
    // The landing above edits the note, and an edit asks for the e-mail buttons' refresh: that
    // idle would run after the page is gone.
    emailRefresh_.disconnect();
    slashUpdate_.disconnect();
    // The media widgets' host listens to the editor: it goes while the editor is still there.
    media_.reset();
    state_->dispose();
}

void ThoughtEditorPage::applyVaultGate() {
    const auto& row = state_->currentThought();
    if (!row || state_->loadError()) {
        return;
    }
    bool hidden = false;
    if (options_.vaultHidden && options_.vaultHidden()) {
        const auto folders =
            options_.sensitiveFolders ? options_.sensitiveFolders() : std::set<std::int64_t>{};
        hidden = row->isSensitive || (row->riverId && folders.contains(*row->riverId));
    }
    if (hidden == vaultGated_) {
        return;
    }
    // The lock hides the note: its text leaves the screen until the lock opens again.
    vaultGated_ = hidden;
    if (hidden) {
        showMessage("Not Found", "Note not found");
    } else {
        showMessage("", "");
    }
}

void ThoughtEditorPage::applySurface() {
    const design::AppThemeData& theme = design::ThemeRuntime::instance().drawn();
    design::Argb colour = theme.markdown.editorSurfaceColor.value_or(theme.scheme.surface);
    if (state_->isPreviewingRemoteChange() &&
        state_->remoteChangePreviewSide() == RemoteChangePreviewSide::cloud) {
        colour = design::alphaBlend(design::withOpacity(theme.scheme.secondary, 0.10), colour);
    }
    surface_.setFill(colour, 0);
    // A pane's editor stands alone in its pane; the full-window one holds its body in a card.
    surface_.setCard(options_.embedded ? std::nullopt
                                       : std::optional<EditorBodyCard>(editorBodyCardFor(colour)));
}

std::string ThoughtEditorPage::statusText() const {
    return message_.get_visible() ? std::string(message_.get_text()) : std::string();
}

std::string ThoughtEditorPage::statusTitle() const {
    return statusTitle_.get_visible() ? std::string(statusTitle_.get_text()) : std::string();
}

void ThoughtEditorPage::showMessage(const std::string& title, const std::string& text) {
    message_.set_text(text);
    message_.set_visible(!text.empty());
    surface_.set_visible(text.empty());
    // Whatever stands in for the note (a lock, a missing note) stands in for its title and its
    // folder too: the header names the status instead.
    title_.set_visible(text.empty());
    crumbBox_.set_visible(text.empty());
    statusTitle_.set_text(title);
    statusTitle_.set_visible(!title.empty());
}

void ThoughtEditorPage::leaveOnce() {
    if (left_ || !options_.leaveEditor) {
        return;
    }
    left_ = true;
    options_.leaveEditor();
}

void ThoughtEditorPage::onStateChange(EditorStateChange change) {
    switch (change) {
        case EditorStateChange::documentReplaced:
            if (media_ && media_->editorReplaced) {
                media_->editorReplaced(state_->editor());
            }
            if (view_) {
                rebuildView();
            }
            findBar_->refresh();
            break;
        case EditorStateChange::titleReplaced:
            showTitleFromState();
            break;
        case EditorStateChange::rowChanged:
            if (chips_) {
                chips_->refresh();
            }
            if (actionsMenu_) {
                actionsMenu_->scheduleBacklinksReload();
            }
            refreshInsightViews();
            applyVaultGate();
            break;
        case EditorStateChange::loaded:
            showBreadcrumb();
            if (chips_) {
                chips_->refresh();
            }
            refreshInsightViews();
            if (state_->loadError()) {
                debugLog("Note could not be loaded", "EDITOR", *state_->loadError());
                showMessage("Error", loadFailureMessage(*state_->loadError()));
                // Read again until it loads: once the disk has room or the folder is writable
                // again, the note comes back without another note being opened first.
                if (!loadRetry_.connected()) {
                    loadRetry_ = Glib::signal_timeout().connect(
                        [this] {
                            if (state_->loadError()) {
                                state_->switchHostThought(state_->activeThoughtId());
                            }
                            return false;
                        },
                        kLoadRetryMs);
                }
            } else if (!state_->currentThought()) {
                showMessage("Not Found", "Note not found");
                // The note went while shown (deleted here, in another window or by sync): a
                // routed editor closes; a pane's tab is closed by its workspace.
                if (shownNote_) {
                    leaveOnce();
                }
            } else {
                shownNote_ = true;
                if (!view_) {
                    rebuildView();
                    showTitleFromState();
                }
                showMessage("", "");
                vaultGated_ = false;
                applyVaultGate();
                if (vaultGated_) {
                    // Locked: what was typed ahead goes to the lock's own field.
                    design::TypeAhead::release(*this);
                }
                if (focusTitleWhenShown_ && view_ && !vaultGated_) {
                    focusedOnce_ = true;
                    focusTextWhenShown_ = false;
                    takeTitleFocus();
                } else if (((options_.focusOnOpen && !focusedOnce_) || focusTextWhenShown_) &&
                           view_ && !vaultGated_) {
                    focusedOnce_ = true;
                    focusTextWhenShown_ = false;
                    view_->grab_focus();
                    design::TypeAhead::deliverTo(*view_);
                }
            }
            cloudBar_->refresh();
            break;
        case EditorStateChange::cloudChange:
            if (view_) {
                view_->set_editable(!state_->isPreviewingRemoteChange());
            }
            applySurface();
            cloudBar_->refresh();
            break;
        case EditorStateChange::history:
        case EditorStateChange::saveState:
            cloudBar_->refresh();
            showSaveState();
            break;
        case EditorStateChange::inputRoleLost:
            dropFocus();
            break;
        case EditorStateChange::scrollRestore:
            restoreScroll();
            break;
        case EditorStateChange::focusTitle:
            // Before the note is shown the title is in no window yet: it takes the keyboard
            // with the note's first showing.
            if (view_ && shownNote_ && !vaultGated_) {
                takeTitleFocus();
            } else {
                focusTitleWhenShown_ = true;
            }
            break;
    }
}

void ThoughtEditorPage::rebuildView() {
    // The title moves into the new view with the text: an undo in the title keeps its caret.
    const bool titleHadFocus = title_.is_focus();
    // Focus inside the view (a table cell's field, a table's grid) goes with the widget the new
    // view replaces: the text takes it, or the next keys (a second Ctrl+Z) would go nowhere.
    const bool hadFocus = view_ && !titleHadFocus && design::keyboardWithin(*view_);
    linkHold_.cancel();
    holdTimer_.disconnect();
    hideLinkTooltip();
    slashUpdate_.disconnect();
    wikiPanel_.reset();
    drag_.reset();
    selectionToolbar_.reset();
    emailRefresh_.disconnect();
    emails_.reset();
    slashMenu_.reset();
    if (view_) {
        dropView();
    }
    DocumentViewHooks hooks;
    hooks.tapBelowText = [this] { tapBelowDocument(); };
    hooks.contentHidden = [this] {
        const auto& row = state_->currentThought();
        return row && row->isSensitive && options_.vaultHidden && options_.vaultHidden();
    };
    hooks.showMessage = [this](const std::string& message) { showToast(message); };
    hooks.openInternalLink = [this](const std::string& url) {
        hideLinkTooltip();
        openInternalLink(url);
    };
    hooks.openInternalLinkInNewPane = [this](const std::string& url) {
        hideLinkTooltip();
        openInternalLink(url, true);
    };
    hooks.runHistory = [this](bool redo) { stepHistory(redo); };
    hooks.inputGuard = &state_->deadKeyImeGuard();
    hooks.calculatorSettings = options_.calculatorSettings;
    if (!media_ && options_.mediaHost) {
        media_ = options_.mediaHost(*state_);
    }
    if (media_) {
        hooks.createMediaWidget = media_->createWidget;
        hooks.updateMediaWidget = media_->updateWidget;
        hooks.pasteFiles = media_->pasteFiles;
        hooks.clipboardPicture = media_->clipboardPicture;
        if (media_->assetsAreLocal) {
            hooks.fragmentAssetsAreLocal = [media = media_](const Document& document,
                                                            std::function<void(bool)> done) {
                std::vector<std::string> ids;
                for (const auto& block : document.blocks()) {
                    for (auto& id : mediaReferencesOf(*block)) {
                        ids.push_back(std::move(id));
                    }
                }
                media->assetsAreLocal(std::move(ids), std::move(done));
            };
        }
        hooks.dropFiles = media_->dropFiles;
    }
    hooks.caretPopupShown = [this] {
        return (slashMenu_ && slashMenu_->isShown()) || (wikiPanel_ && wikiPanel_->isShown());
    };
    if (thoughts_ != nullptr) {
        hooks.pickNoteLink =
            [this](std::function<void(std::optional<formulas::NotePickerEntry>)> done) {
                pickLinkTarget(std::move(done));
            };
    }
    hooks.selectionChanged = [this] {
        scheduleSlashMenuUpdate();
        ai_->revealLanded();
        rememberPlaceSoon();
    };
    // Inside a table cell the panel reads the cell's field, and its keys come from there.
    hooks.handleWikiLinkKey = [this](GdkEventKey* event) {
        return wikiPanel_ && wikiPanel_->handleKey(event);
    };
    hooks.inlineTargetChanged = [this](std::shared_ptr<WikiLinkInlineTarget> target) {
        if (wikiPanel_) {
            wikiPanel_->setInlineTarget(std::move(target));
            wikiPanel_->check();
        }
    };
    hooks.documentChanged = [this] {
        findBar_->refresh();
        if (emails_) {
            emails_->documentChanged();
        }
        scheduleEmailRefresh();
        scheduleSlashMenuUpdate();
        rememberPlaceSoon();
    };
    if (options_.linkPeek) {
        hooks.linkHovered = [this](const std::string* url, const Gdk::Rectangle& box,
                                   bool modifierHeld) {
            if (linkPeek_) {
                linkPeek_(url, box, modifierHeld);
            }
        };
    }
    view_ = std::make_unique<DocumentView>(state_->editor(), std::move(hooks));
    if (options_.linkPeek) {
        linkPeek_ = options_.linkPeek(*view_);
    }
    view_->signal_focus_in_event().connect([this](GdkEventFocus*) {
        state_->setDocumentFocused(true);
        return false;
    });
    view_->signal_focus_out_event().connect([this](GdkEventFocus*) {
        state_->setDocumentFocused(false);
        return false;
    });
    view_->signal_key_press_event().connect([this](GdkEventKey* e) { return onKeyPress(e); },
                                            false);
    view_->signal_focus_out_event().connect([this](GdkEventFocus*) {
        scheduleSlashMenuUpdate();
        return false;
    });
    view_->set_editable(!state_->isPreviewingRemoteChange());
    ai_->viewRebuilt();
    attachLinkHold();
    attachInsightSourceDrop();
    slashMenu_ = std::make_unique<SlashMenuPopup>(
        overlay_, *view_, [this](const SlashCommand& command) { applySlashCommand(command); });
    WikiLinkPanelHost wikiHost;
    wikiHost.thoughts = thoughts_;
    wikiHost.openNote = [this] { return state_->currentThought(); };
    wikiHost.includeSensitive = [this] {
        return !(options_.vaultHidden && options_.vaultHidden());
    };
    wikiHost.search = options_.wikiLinkSearch;
    wikiHost.recommended = options_.recommendedLinks;
    wikiPanel_ = std::make_unique<WikiLinkPanel>(overlay_, *view_, std::move(wikiHost));
    drag_ = std::make_unique<BlockDragController>(*view_, &scroller_);
    if (media_ && media_->setStartBlockDrag) {
        media_->setStartBlockDrag([this](const std::string& nodeId, double xRoot, double yRoot) {
            return drag_ && drag_->startBlockAt(nodeId, xRoot, yRoot);
        });
    }
    if (media_) {
        drag_->setDraggedBlockHandler([this](const std::string* nodeId) {
            if (media_ && media_->blockDragged) {
                media_->blockDragged(nodeId);
            }
        });
        drag_->setPreviewImageProvider(
            [this](const std::string& nodeId) -> Cairo::RefPtr<Cairo::ImageSurface> {
                if (media_ && media_->blockDragImage) {
                    return media_->blockDragImage(nodeId);
                }
                return {};
            });
    }
    drag_->setPreviewHandler([this](const std::string* text, double x, double y) {
        if (selectionToolbar_ && text != nullptr) {
            selectionToolbar_->hide();  // a drag hides the toolbar
        }
        if (text != nullptr) {  // and ends a hold on a link
            linkHold_.cancel();
            holdTimer_.disconnect();
            hideLinkTooltip();
        }
        if (emails_) {
            emails_->setHidden(text != nullptr);
        }
        showDragPreview(text, drag_->previewImage(), x, y);
    });
    emails_ = std::make_unique<EmailCopyButtons>(*view_, options_.emailCopyButton);
    view_->signal_size_allocate().connect([this](Gtk::Allocation&) { scheduleEmailRefresh(); });
    scheduleEmailRefresh();
    selectionToolbar_ = std::make_unique<SelectionToolbar>(
        *view_, [this](std::function<void(std::string)> answer) { askForLink(std::move(answer)); });
    // Not over the match the find bar selected, also after the bar closed, until the selection
    // moves on.
    selectionToolbar_->setSuppressed([this] {
        if (findSelection_ && state_->editor().selection() != findSelection_) {
            findSelection_.reset();
        }
        return findSelection_.has_value();
    });
    const int inset = readingColumnFor(options_.embedded).sideInset;
    view_->set_left_margin(inset);
    view_->set_right_margin(inset);
    view_->footer().pack_start(insightSectionSlot_, false, false);
    view_->header().pack_start(titleBlock_, false, false);
    // The rest of the page below the text takes clicks as the document's end.
    view_->setRoomBelowText(kRoomBelowDocument);
    reading_->add(*view_);
    reading_->show_all();
    onFindChanged(std::nullopt);
    if (hadFocus) {
        view_->grab_focus();
    } else if (titleHadFocus) {
        title_.grab_focus();
    }
    if (onShown_) {
        onShown_();
    }
}

std::vector<std::string> ThoughtEditorPage::blockTexts() const {
    std::vector<std::string> out;
    if (state_) {
        const auto& document = state_->editor().document();
        for (std::size_t i = 0; i < document.size(); ++i) {
            out.push_back(document.at(i)->text.toUtf8());
        }
    }
    return out;
}

void ThoughtEditorPage::showDragPreview(const std::string* text,
                                        const Cairo::RefPtr<Cairo::ImageSurface>& image, double x,
                                        double y) {
    int ox = 0;
    int oy = 0;
    if (text == nullptr || !view_ ||
        !view_->translate_coordinates(overlay_, static_cast<int>(x), static_cast<int>(y), ox, oy)) {
        dragCard_.hide();
        dragImage_.hide();
        dragImage_.clear();
        return;
    }
    // Beside the pointer, kept inside the page.
    const int width = overlay_.get_allocated_width();
    const int height = overlay_.get_allocated_height();
    if (image) {
        // The image's pixels are drawn at the page's scale: its logical size is theirs divided.
        double sx = 1;
        double sy = 1;
        cairo_surface_get_device_scale(image->cobj(), &sx, &sy);
        const int w = static_cast<int>(std::lround(image->get_width() / sx));
        const int h = static_cast<int>(std::lround(image->get_height() / sy));
        // Set once per drag: the pointer's moves only place it.
        cairo_surface_t* shown = nullptr;
        g_object_get(dragImage_.gobj(), "surface", &shown, nullptr);
        if (shown != image->cobj()) {
            dragImage_.set(image);
        }
        if (shown != nullptr) {
            cairo_surface_destroy(shown);
        }
        dragImage_.set_margin_start(std::clamp(ox + 16, 8, std::max(8, width - w - 8)));
        dragImage_.set_margin_top(std::clamp(oy - h / 2, 8, std::max(8, height - h - 8)));
        dragCard_.hide();
        dragImage_.show();
        return;
    }
    dragImage_.hide();
    dragCard_.set_text(*text);
    dragCard_.set_margin_start(std::clamp(ox + 16, 8, std::max(8, width - 210)));
    dragCard_.set_margin_top(std::clamp(oy - 64, 8, std::max(8, height - 80)));
    dragCard_.show();
}

void ThoughtEditorPage::showTitleFromState() {
    const std::string& text = state_->title().text();
    if (title_.get_text() == text) {
        return;
    }
    settingTitle_ = true;
    title_.set_text(text);
    settingTitle_ = false;
}

void ThoughtEditorPage::onTitleChanged() {
    showTitleLinks();
    if (settingTitle_) {
        return;
    }
    // The indicator follows the title field even before the state counts it as an edit.
    Glib::signal_idle().connect_once([this, alive = alive_] {
        if (*alive) {
            showSaveState();
        }
    });
    const std::string text = title_.get_text();
    int start = 0;
    int end = 0;
    if (!title_.get_selection_bounds(start, end)) {
        start = end = title_.get_position();
    }
    state_->titleFieldChanged(text,
                              TextSelection{utf16Offset(text, start), utf16Offset(text, end)});
}

bool ThoughtEditorPage::onKeyPress(GdkEventKey* event) {
    // A key ends a drag; Escape does nothing else, other keys go on.
    if (drag_ && drag_->dragging()) {
        drag_->cancel();
        if (event->keyval == GDK_KEY_Escape) {
            return true;
        }
    }
    if (wikiPanel_ && wikiPanel_->handleKey(event)) {
        return true;
    }
    if (onSlashKey(event)) {
        return true;
    }
    const auto modifiers = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK |
                                           GDK_SUPER_MASK | GDK_META_MASK);
    const bool command = (modifiers & (GDK_CONTROL_MASK | GDK_SUPER_MASK | GDK_META_MASK)) != 0 &&
                         (modifiers & (GDK_SHIFT_MASK | GDK_MOD1_MASK)) == 0;
    const guint key = gdk_keyval_to_lower(event->keyval);
    if (command && key == GDK_KEY_f) {
        findBar_->open();
        return true;
    }
    if (command && key == GDK_KEY_d) {
        return dismissPopups(true);
    }
    // Ctrl+K over the note's text links the selection; elsewhere (the title, the find bar) the
    // key goes on to the window's command palette.
    if (command && key == GDK_KEY_k && insertLinkAtSelection()) {
        return true;
    }
    // The title's own undo and redo keys walk the note's history (an entry has no undo).
    if (title_.is_focus()) {
        const bool ctrl = (modifiers & (GDK_CONTROL_MASK | GDK_SUPER_MASK | GDK_META_MASK)) != 0 &&
                          (modifiers & GDK_MOD1_MASK) == 0;
        const bool shift = (modifiers & GDK_SHIFT_MASK) != 0;
        if (ctrl && (key == GDK_KEY_z || key == GDK_KEY_y)) {
            const bool redo = key == GDK_KEY_y || shift;
            spawn(redo ? state_->performRedo() : state_->performUndo(), "title undo");
            return true;
        }
    }
    if (command && key == GDK_KEY_j && ai_->toggleSheet()) {
        return true;
    }
    if (event->keyval == GDK_KEY_Escape && modifiers == 0) {
        // The cloud version under preview goes before a formatting run is stopped or undone.
        return ai_->handleEscape([this] { return state_->handleEscapeKey(); }) ||
               dismissPopups(false);
    }
    return false;
}

void ThoughtEditorPage::takeTitleFocus() {
    focusTitleWhenShown_ = false;
    title_.grab_focus();
    design::TypeAhead::deliverTo(title_);
}

bool ThoughtEditorPage::focusTitle() {
    focusTextWhenShown_ = false;
    // Keys typed while the blank note loads are its title's.
    if (!shownNote_) {
        design::TypeAhead::holdFor(*this);
    }
    state_->setFocusTitleWhenLoaded(true);
    return true;
}

bool ThoughtEditorPage::focusText() {
    focusTitleWhenShown_ = false;
    if (view_ && shownNote_ && !vaultGated_) {
        view_->grab_focus();
        design::TypeAhead::deliverTo(*view_);
        // Brought forward again (a search hit in the note already open): what waits for the
        // note to be shown, such as the jump to the match, runs now.
        if (onShown_) {
            onShown_();
        }
        return true;
    }
    focusTextWhenShown_ = true;
    // Keys typed while the note's text loads are held for it; a locked note's are not (its PIN
    // field takes them).
    if (!shownNote_) {
        design::TypeAhead::holdFor(*this);
    }
    // Until then the keys go nowhere rather than into the title.
    if (title_.is_focus()) {
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
            window->unset_focus();
        }
    }
    return true;
}

bool ThoughtEditorPage::dismissPopups(bool unfocus) {
    const bool slashWasOpen = slashMenu_ && slashMenu_->isShown();
    if (slashWasOpen) {
        slashMenu_->hide();
    }
    const bool wikiWasOpen = wikiPanel_ && wikiPanel_->close();
    const bool findWasOpen = findBar_->isOpen();
    if (findWasOpen) {
        // Focus in the closing bar would go nowhere and the next keys would be lost.
        const bool focusInBar = findBar_->hasFocusInside();
        findBar_->close();
        if (focusInBar && !unfocus && view_) {
            view_->grab_focus();
        }
    }
    if (unfocus) {
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
            window->unset_focus();
        }
    }
    return slashWasOpen || wikiWasOpen || findWasOpen || unfocus;
}

void ThoughtEditorPage::scheduleEmailRefresh() {
    if (emailRefresh_.connected()) {
        return;
    }
    emailRefresh_ = Glib::signal_idle().connect([this] {
        if (emails_) {
            emails_->refresh();
        }
        return false;
    });
}

void ThoughtEditorPage::dropFocus() {
    if (!title_.has_focus() && !(view_ && view_->has_focus())) {
        return;
    }
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        window->unset_focus();
    }
}

void ThoughtEditorPage::showToast(const std::string& message) {
    if (options_.toast) {
        options_.toast(*this, message);
    }
}

void ThoughtEditorPage::showSaveState() {
    saving_.setShown(showsSavingIndicator(*state_));
    failureBadge_->show(state_->writeFailure());
    const UndoRedoAvailability available = state_->undoRedoAvailability();
    undo_.set_sensitive(available.canUndo);
    redo_.set_sensitive(available.canRedo);
    // A step that would undo or redo a change that came by sync is marked.
    for (auto [button, shown, cloud, plain, synced] :
         {std::tuple{&undo_, &undoTip_, available.undoCloud && available.canUndo, "Undo",
                     "Undo cloud-sync change"},
          std::tuple{&redo_, &redoTip_, available.redoCloud && available.canRedo, "Redo",
                     "Redo cloud-sync change"}}) {
        // Setting a tooltip, even the same, asks the X server where the pointer is; reading it
        // back parses it as markup. The page keeps what it set.
        const char* tip = cloud ? synced : plain;
        if (*shown != tip) {
            button->set_tooltip_text(tip);
            *shown = tip;
        }
    }
    paintHeaderButtons();
}

void ThoughtEditorPage::saveNow() {
    spawn(state_->saveImmediately(), "saving a note");
}

void ThoughtEditorPage::dropView() {
    // The slot is the page's own: it outlives every view that shows it.
    if (Gtk::Container* footer = insightSectionSlot_.get_parent()) {
        footer->remove(insightSectionSlot_);
    }
    if (Gtk::Container* header = titleBlock_.get_parent()) {
        header->remove(titleBlock_);
    }
    reading_->remove();
    linkPeek_ = nullptr;
    view_.reset();
}

void ThoughtEditorPage::tapBelowDocument() {
    if (!view_ || state_->document().empty()) {
        return;
    }
    const BlockPtr last = state_->document().blocks().back();
    std::vector<RequestPtr> requests;
    if (last->isTextBlock() && !last->isCodeBlock()) {
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection = DocumentSelection::collapsed({last->id, last->text.length()});
        requests.push_back(place);
    } else {
        auto paragraph = makeParagraph(AttributedText());
        auto insert = std::make_shared<InsertNodeRequest>();
        insert->index = state_->document().size();
        insert->block = paragraph;
        auto place = std::make_shared<ChangeSelectionRequest>();
        place->selection = DocumentSelection::collapsed({paragraph->id, 0});
        requests = {insert, place};
    }
    view_->submit(requests);
    view_->grab_focus();
}

void ThoughtEditorPage::pickLinkTarget(
    std::function<void(std::optional<formulas::NotePickerEntry>)> done) {
    if (thoughts_ == nullptr) {
        return;
    }
    const std::int64_t excluded = state_->activeThoughtId();
    if (options_.pickNoteToLink) {
        options_.pickNoteToLink(excluded, [this, alive = alive_, excluded,
                                           done = std::move(done)](std::optional<std::int64_t> id) {
            if (!*alive) {
                return;
            }
            if (!id || *id == excluded) {
                done(std::nullopt);
                return;
            }
            spawn(linkTargetRow(thoughts_, *id, alive, done), "reading the note to link");
        });
        return;
    }
    // Typed queries search every note, as the "[[" panel does; the list before the first key
    // holds the newest notes.
    NotePickerSearch search;
    if (options_.wikiLinkSearch) {
        const bool includeSensitive = !(options_.vaultHidden && options_.vaultHidden());
        search = [find = options_.wikiLinkSearch, includeSensitive, excluded](std::string query) {
            return searchLinkTargets(find, std::move(query), includeSensitive, excluded);
        };
    }
    spawn(pickNote(thoughts_, excluded, alive_, this, std::move(done), std::move(search)),
          "picking a note to link");
}

}  // namespace kestrova::thought_editor::view
