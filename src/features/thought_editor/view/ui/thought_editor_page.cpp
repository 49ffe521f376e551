#include "features/thought_editor/view/ui/thought_editor_page.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <tuple>

#include "core/log/debug_log.h"
#include "design/widgets/type_ahead.h"
#include "features/thought_editor/state/editor_toolbar.h"
#include "features/thought_editor/state/save_indicator.h"

namespace kestrova::thought_editor::view {
namespace {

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
    buildTitleField();
    buildHeader();
    buildTitleBlock();
    buildAi();
    buildNoteActions();
    buildScheduleChips();  // after the note's actions, which its chips act through
    buildFindBar();
    buildScroller();
    buildOverlay();
    // Below an insight's text, in the view's footer.
    insightSectionSlot_.set_no_show_all(true);
    message_.set_vexpand(true);
    pack_start(message_, true, true);
    show_all_children();
    // Until the note arrives (the document and its chrome follow the first load).
    showMessage("Loading...", "Loading...");
    connectStateAndLoad();
}

void ThoughtEditorPage::buildFindBar() {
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
}

void ThoughtEditorPage::connectStateAndLoad() {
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
    dropViewHelpers();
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

}  // namespace kestrova::thought_editor::view
