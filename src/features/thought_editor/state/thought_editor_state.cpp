/*
 * Carries one editor through its life: construction with an empty document, init, switches between
 * notes, and disposal. The constructor only prepares the editor; init counts the note as mounted,
 * subscribes to its row and binds the controller. openThought and dispose both cancel the timers
 * and hand over unsaved edits while the old note's state is still in place, and openThought then
 * resets that state before subscribing again. The last functions track which forms count as last
 * saved, either inside the open row or in members of their own.
 */
#include "features/thought_editor/state/thought_editor_state.h"

#include <utility>

#include "core/async/main_loop.h"
#include "core/platform/memory_release.h"
#include "document/conversions.h"
#include "document/note_edit_commands.h"

namespace kestrova::thought_editor {
namespace {

// Compared in dispose with the text lengths summed over all blocks, so many short lines make a
// long note just as one huge block does.
constexpr std::size_t kLongNoteUnits = 128 * 1024;

}  // namespace

AiMountedThoughtEditors& processMountedThoughtEditors() {
    static AiMountedThoughtEditors mounted;
    return mounted;
}

// The role key comes from this object's address, which is unique among live editors and stays put
// because the class cannot be copied. A later editor may get the same address, so dispose has to
// clear what is registered under the key.
ThoughtEditorState::ThoughtEditorState(std::int64_t thoughtId, ThoughtEditorServices services,
                                       ThoughtEditorController* controller)
    : services_(std::move(services)),
      controller_(controller),
      editorRoleKey_(
          db::ActiveThoughtEditingTracker::editorKey(reinterpret_cast<std::uintptr_t>(this))),
      activeThoughtId_(thoughtId) {
    // Filling these three in here lets the other methods use them without a null check; the
    // optional services are still tested at each use.
    if (services_.tracker == nullptr) {
        services_.tracker = &db::ActiveThoughtEditingTracker::instance();
    }
    if (services_.mounted == nullptr) {
        services_.mounted = &processMountedThoughtEditors();
    }
    if (!services_.timers) {
        services_.timers = mainLoopTimerSource();
    }
    editor_ = std::make_unique<Editor>(createEmptyDocument());
    installHandlers(*editor_);
    editorListenerId_ =
        editor_->addListener([this](const auto& events) { handleEditorEvents(events); });
}

// Disposal has to come first, since it still reads the document whose contents are moved away
// below. An editor that never ran init skips it.
ThoughtEditorState::~ThoughtEditorState() {
    if (isInitialised_ && !isDisposed_) {
        dispose();
    }
    // A long note's blocks and their pieces took the main loop hundreds of milliseconds to
    // free: the last holds on them go to a worker (the editor then lets go of shared ones), in
    // one handover and one trim. The open row holds the note's three long forms.
    struct Held {
        std::shared_ptr<void> contents;
        std::optional<db::Thought> row;
        std::shared_ptr<BlockFormsCache> pieces;
        std::vector<BlockPtr> convertedBlocks;
        SharedForms convertedForms;
    };
    freeOnWorker(Held{editor_ ? editor_->takeContents() : nullptr, std::move(currentThought_),
                      std::move(blockForms_), std::move(convertedBlocks_),
                      std::move(convertedForms_)});
}

void ThoughtEditorState::init() {
    isInitialised_ = true;
    services_.mounted->add(activeThoughtId_);
    if (services_.inputRole != nullptr) {
        inputRoleListenerId_ = services_.inputRole->addListener(
            [this](const auto&, const auto& next) { handleActiveInputRoleChanged(next); });
        // The listener hears of later changes only, so the role as it stands now is handled by
        // hand.
        handleActiveInputRoleChanged(services_.inputRole->role());
    }
    subscribeToThought(activeThoughtId_);
    attachController();
}

void ThoughtEditorState::dispose() {
    if (isDisposed_) {
        return;
    }
    rememberScrollOffset();
    // From here on a late focus change returns early in updateEditingRegistration and cannot
    // register the editor again after its removal below.
    isDisposed_ = true;
    detachController();
    services_.tracker->removeEditor(editorRoleKey_);
    if (services_.inputRole != nullptr) {
        services_.inputRole->removeListener(inputRoleListenerId_);
        // Clears the role only while this editor holds it, so another editor's claim survives. The
        // own listener is already gone and does not hear the change.
        if (services_.inputRole->role() == editorRoleKey_) {
            services_.inputRole->set(std::nullopt);
        }
    }
    flushReadingTime();
    thoughtSubscription_.cancel();
    draftSubscription_.cancel();
    draftTimer_.cancel();
    historyTimer_.cancel();
    mediaScanTimer_.cancel();
    mediaSyncTimer_.cancel();
    saveTimer_.cancel();
    // Comes after the timers are cancelled, so none of them can start a second write of the same
    // edits, and before the guard is disposed.
    handOverUnsavedEdits();
    guard_.dispose();
    editor_->removeListener(editorListenerId_);
    tableCalculation_.clear();
    retireTimer_.cancel();
    if (retiredEditor_) {
        freeOnWorker(retiredEditor_->takeContents());
        retiredEditor_.reset();
    }
    // openThought moves the count along with activeThoughtId_, so this takes back exactly the last
    // add.
    services_.mounted->remove(activeThoughtId_);
    listeners_.clear();
    // A long note's document, buffer and kept forms are freed with the page right after this;
    // their pages then go back instead of staying with the process for the next short note.
    std::size_t units = 0;
    for (const BlockPtr& block : document().blocks()) {
        units += block->text.length();
    }
    if (units >= kLongNoteUnits) {
        // The lambda captures nothing, so it can run after this object is gone.
        runOnMain([] { releaseFreedMemory(); });
    }
}

int ThoughtEditorState::addListener(Listener listener) {
    const int id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void ThoughtEditorState::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

// Works on a copy, so a listener may add or remove listeners during the call. One removed
// meanwhile is still called in this round, and one added waits for the next.
void ThoughtEditorState::notify(EditorStateChange change) {
    const auto copy = listeners_;
    for (const auto& [id, listener] : copy) {
        listener(change);
    }
}

void ThoughtEditorState::tickSaveState() {
    ++saveStateTick_;
    notify(EditorStateChange::saveState);
}

void ThoughtEditorState::setTitleFocused(bool focused) {
    titleFocused_ = focused;
    updateEditingRegistration();
    if (focused) {
        claimInputRole();
    }
}

void ThoughtEditorState::setDocumentFocused(bool focused) {
    documentFocused_ = focused;
    updateEditingRegistration();
    if (focused) {
        claimInputRole();
    }
}

// Either focus is enough to stay registered, so the title losing focus changes nothing while the
// document has it. Run again after a switch, it registers the new note id.
void ThoughtEditorState::updateEditingRegistration() {
    if (isDisposed_) {
        return;
    }
    if (titleFocused_ || documentFocused_) {
        services_.tracker->setEditorThought(editorRoleKey_, activeThoughtId_);
    } else {
        services_.tracker->removeEditor(editorRoleKey_);
    }
}

bool ThoughtEditorState::handleEscapeKey() {
    if (isDisposed_ || !isPreviewingRemoteChange_) {
        return false;
    }
    cancelRemotePreview();
    return true;
}

// Every state but resumed takes the same path, so an app passing through inactive, hidden and
// paused asks for a flush each time.
void ThoughtEditorState::appLifecycleChanged(AppLifecycleState state) {
    if (isDisposed_) {
        return;
    }
    if (state == AppLifecycleState::resumed) {
        startReadingClock();
        return;
    }
    flushReadingTime();
    draftTimer_.cancel();
    // Tracked, so a closing app can wait for it and learn whether it failed.
    if (services_.pendingWrites != nullptr && activeThoughtId_ != 0) {
        services_.pendingWrites->track(activeThoughtId_, flushPendingEdits());
    } else {
        spawn(flushPendingEdits(), "editor flush on pause");
    }
}

// Forced, so the note is loaded afresh even when its id is already the active one.
void ThoughtEditorState::switchHostThought(std::int64_t thoughtId) {
    openThought(thoughtId, true);
}

void ThoughtEditorState::openThought(std::int64_t thoughtId, bool force) {
    if (isDisposed_ || (!force && thoughtId == activeThoughtId_)) {
        return;
    }
    // The scroll offset, reading time and unsaved edits belong to the note being left, so they are
    // dealt with before activeThoughtId_ changes.
    rememberScrollOffset();
    scrollPixels_.reset();
    flushReadingTime();
    mediaScanTimer_.cancel();
    mediaSyncTimer_.cancel();
    draftTimer_.cancel();
    saveTimer_.cancel();
    historyTimer_.cancel();
    // Edits of the note being left are stored as they would be at disposal: a switch within the
    // save delay must not leave them only in the draft, where a later import would clear them.
    handOverUnsavedEdits();
    services_.tracker->removeEditor(editorRoleKey_);
    services_.mounted->remove(activeThoughtId_);
    services_.mounted->add(thoughtId);

    // Cancelled before the id changes, so that no row or draft of the old note is taken for the
    // new one.
    thoughtSubscription_.cancel();
    draftSubscription_.cancel();
    activeThoughtId_ = thoughtId;
    forgetConvertedRow();
    // Must precede the reset of currentThought_: while savedFromRow_ is set, the last saved forms
    // are read through that row.
    clearSavedForms();
    currentThought_.reset();
    hasUnsavedChanges_ = false;
    isSaving_ = false;
    pendingSave_ = false;
    isPreviewingRemoteChange_ = false;
    previewSide_ = RemoteChangePreviewSide::local;
    remotePreviewLocalSnapshot_.reset();
    latestDraft_.reset();
    isLoading_ = true;
    loadError_.reset();
    titleSync_.clear();
    lastSavedTitle_.clear();
    documentRevision_ = 0;
    savedDocumentRevision_ = 0;
    knownAssetIds_.clear();
    syncedAssetIds_.clear();
    applyHistoryState({});
    replaceDocument(createEmptyDocument());
    notify(EditorStateChange::titleReplaced);
    tickSaveState();
    // The tracker entry was removed under the old id; an editor that still has focus is entered
    // again under the new one.
    updateEditingRegistration();
    // Last, so that a row arriving at once lands on cleared fields instead of being wiped by the
    // resets above.
    subscribeToThought(thoughtId);
}

void ThoughtEditorState::attachController() {
    if (controller_ == nullptr) {
        return;
    }
    // The operations capture this object, so detachController has to unbind them before it goes
    // away, which dispose does.
    ThoughtEditorController::Operations ops;
    ops.setActiveCitation = [this](std::optional<int> n) { setActiveCitation(n); };
    ops.insertAttributedText = [this](std::string text, int n) {
        insertAttributedText(std::move(text), n);
    };
    ops.save = [this] { return saveFromController(); };
    ops.discardLocalChanges = [this] { discardLocalChanges(); };
    ops.readSelectedText = [this] { return readSelectedText(); };
    const auto& selection = editor_->selection();
    // The controller takes the current selection state as its start value; bind does not call the
    // selection listener for it.
    controller_->bind(std::move(ops), selection && !selection->isCollapsed());
}

void ThoughtEditorState::detachController() {
    if (controller_ != nullptr) {
        controller_->unbind();
    }
}

// Changes only the bookkeeping: the text on screen stays, and making the revisions equal lets it
// count as saved.
void ThoughtEditorState::discardLocalChanges() {
    if (isDisposed_) {
        return;
    }
    saveTimer_.cancel();
    draftTimer_.cancel();
    hasUnsavedChanges_ = false;
    pendingSave_ = false;
    savedDocumentRevision_ = documentRevision_;
    tickSaveState();
}

// Media blocks carry their id inside the link and are skipped when it holds none; image rows store
// it directly. An asset used twice appears once.
std::set<std::string> documentAssetIds(const Document& document) {
    std::set<std::string> ids;
    for (const auto& block : document.blocks()) {
        switch (block->kind) {
            case BlockKind::Image:
            case BlockKind::Video:
            case BlockKind::Audio:
            case BlockKind::File:
                if (auto id = assetIdOfMediaLink(block->url)) {
                    ids.insert(*id);
                }
                break;
            case BlockKind::ImageRow:
                for (const auto& item : block->imageRowItems) {
                    if (!item.assetId.empty()) {
                        ids.insert(item.assetId);
                    }
                }
                break;
            default:
                break;
        }
    }
    return ids;
}

// Returns a reference, so a row without JSON needs the static empty string. The reference into the
// row lasts only until that row is replaced or its forms are moved out.
const std::string& ThoughtEditorState::lastSavedBodyJson() const {
    static const std::string none;
    if (savedFromRow_) {
        return currentThought_->bodyJson ? *currentThought_->bodyJson : none;
    }
    return lastSavedBodyJson_;
}

// Null means the text is not known, which differs from a known empty text.
const std::string* ThoughtEditorState::lastSavedPlaintext() const {
    if (savedFromRow_) {
        return savedRowPlaintextKnown_ ? &currentThought_->bodyPlaintext : nullptr;
    }
    return lastSavedPlaintext_ ? &*lastSavedPlaintext_ : nullptr;
}

// Drops the separate copies and points at the open row instead. With no row open, savedFromRow_
// stays false and the saved forms are empty.
void ThoughtEditorState::takeRowAsSaved(bool plaintextKnown) {
    freeValue(lastSavedBody_);
    freeValue(lastSavedBodyJson_);
    lastSavedPlaintext_.reset();
    savedFromRow_ = currentThought_.has_value();
    savedRowPlaintextKnown_ = plaintextKnown;
}

// Moves the strings rather than copying them, which leaves the open row without its forms. Call it
// only right before that row is replaced; a second call does nothing.
void ThoughtEditorState::keepSavedFormsApart() {
    if (!savedFromRow_) {
        return;
    }
    db::Thought& row = *currentThought_;
    lastSavedBody_ = std::move(row.body);
    lastSavedBodyJson_ = row.bodyJson ? std::move(*row.bodyJson) : std::string();
    lastSavedPlaintext_ = savedRowPlaintextKnown_
                              ? std::optional<std::string>(std::move(row.bodyPlaintext))
                              : std::nullopt;
    savedFromRow_ = false;
}

void ThoughtEditorState::clearSavedForms() {
    savedFromRow_ = false;
    savedRowPlaintextKnown_ = false;
    freeValue(lastSavedBody_);
    freeValue(lastSavedBodyJson_);
    lastSavedPlaintext_.reset();
}

}  // namespace kestrova::thought_editor
