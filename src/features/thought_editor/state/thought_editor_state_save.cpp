// Drafts and saves: the draft row holds the text 50 ms after the last edit, the note row 200 ms
// after it; every write that outlives the editor is registered in PendingNoteWrites.
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/async/completer.h"
#include "core/async/worker_pool.h"
#include "core/log/debug_log.h"
#include "core/platform/memory_release.h"
#include "core/text/utf.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "features/thought_editor/state/long_write_trim.h"
#include "features/thought_editor/state/thought_editor_state.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::thought_editor {
namespace {

// A save whose body and body JSON together reach this hands the freed memory back.
constexpr std::size_t kLargeSaveBytes = 256 * 1024;

bool isDeletedNoteError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const notes::ThoughtDeletedException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A row's body JSON, none as empty, without a copy (value_or copies megabytes for a long note).
const std::string& bodyJsonOf(const db::Thought& row) {
    static const std::string none;
    return row.bodyJson ? *row.bodyJson : none;
}

// Completes a write turn when the frame that holds it ends, whatever path it took.
struct TurnDone {
    std::shared_ptr<Completer<void>> turn;
    void complete() {
        if (turn && !turn->isCompleted()) {
            turn->complete();
        }
    }
    ~TurnDone() { complete(); }
};

ThoughtDraftSnapshot convertForms(const Document& document, BlockFormsCache& pieces) {
    DocumentForms written = pieces.convert(document);
    ThoughtDraftSnapshot forms;
    forms.markdown = std::move(written.markdown);
    forms.bodyJson = std::move(written.bodyJson);
    forms.plaintext = std::move(written.plaintext);
    return forms;
}

// The forms of `document` from the editor's one conversion at a time (FormsInFlight): those of
// the conversion under way when it converts the same blocks (under its title), else its own once
// no other runs. None when `givesWay` says, after a wait, that a later write holds the text.
Task<SharedForms> convertedInItsTurn(std::string title, Document document,
                                     std::shared_ptr<FormsInFlight> inFlight,
                                     std::function<Task<ThoughtDraftSnapshot>(Document)> convert,
                                     std::shared_ptr<BlockFormsCache> pieces,
                                     std::function<bool()> givesWay) {
    while (inFlight->forms) {
        auto waiting = inFlight->forms->future();
        if (inFlight->blocks == document.blocks()) {
            co_return co_await std::move(waiting);
        }
        try {
            co_await std::move(waiting);
        } catch (...) {
            // That conversion's failure is its own write's.
        }
        if (givesWay && givesWay()) {
            co_return nullptr;
        }
    }
    auto mine = std::make_shared<Completer<SharedForms>>();
    inFlight->blocks = document.blocks();
    inFlight->forms = mine;
    SharedForms forms;
    std::exception_ptr failure;
    try {
        ThoughtDraftSnapshot snapshot;
        if (convert) {
            auto converting = convert(std::move(document));
            snapshot = co_await std::move(converting);
        } else {
            auto converting = compute([document = std::move(document), pieces] {
                return convertForms(document, *pieces);
            });
            snapshot = co_await std::move(converting);
        }
        snapshot.title = std::move(title);
        snapshot.bodyFormat = "superdoc";
        forms = std::make_shared<const ThoughtDraftSnapshot>(std::move(snapshot));
    } catch (...) {
        failure = std::current_exception();
    }
    if (inFlight->forms == mine) {
        inFlight->forms.reset();
        inFlight->blocks.clear();
    }
    if (failure) {
        mine->completeError(failure);
        std::rethrow_exception(failure);
    }
    mine->complete(forms);
    co_return forms;
}

// The forms of one write, shared by the write, the forms kept for the next one and the observer:
// each copy of a 20 MB note's forms on the main thread was tens of milliseconds of page faults.
Task<SharedForms> formsInTurn(std::string title, Document document, SharedForms ready,
                              std::shared_ptr<Completer<void>> previous,
                              std::function<Task<ThoughtDraftSnapshot>(Document)> convert,
                              std::shared_ptr<BlockFormsCache> pieces,
                              std::shared_ptr<FormsInFlight> inFlight,
                              std::function<bool()> givesWay) {
    SharedForms shared;
    if (!ready) {
        auto converting =
            convertedInItsTurn(title, std::move(document), std::move(inFlight), std::move(convert),
                               std::move(pieces), std::move(givesWay));
        ready = co_await std::move(converting);
    }
    if (ready && ready->title == title && ready->bodyFormat == "superdoc") {
        shared = std::move(ready);
    } else if (ready) {
        ThoughtDraftSnapshot snapshot = *ready;  // a new title over the same text
        snapshot.title = std::move(title);
        snapshot.bodyFormat = "superdoc";
        shared = std::make_shared<const ThoughtDraftSnapshot>(std::move(snapshot));
    }
    // Also when it gave way: the writes after this one still land after the earlier ones.
    if (previous) {
        auto waiting = previous->future();
        co_await std::move(waiting);
    }
    co_return shared;
}

template <typename T>
Task<void> forward(Task<T> task, std::shared_ptr<Completer<T>> done) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            done->complete();
        } else {
            T value = co_await std::move(task);
            done->complete(std::move(value));
        }
    } catch (...) {
        done->completeError(std::current_exception());
    }
}

// Starts `task` at once (its database job is queued before this returns); the result follows.
template <typename T>
Task<T> startNow(Task<T> task, PendingNoteWrites* pending = nullptr, std::int64_t id = 0) {
    auto done = std::make_shared<Completer<T>>();
    if (pending != nullptr) {
        pending->track(id, forward(std::move(task), done));
    } else {
        spawn(forward(std::move(task), done), "editor write");
    }
    return done->soleFuture();
}

// Queues `draft` and covers the editor's draft of the note queued before it, once this one is in
// the worker's queue behind it (never sooner: the earlier one is the text on disk until then).
// The forms are held by the queued draft alone while it waits, so covering it frees them.
Task<void> writeDraftDetached(ThoughtDraftRepository* drafts, std::shared_ptr<QueuedDrafts> queue,
                              std::shared_ptr<QueuedDraft> draft, std::int64_t id,
                              std::optional<std::string> syncId,
                              ThoughtEditorState::WriteObserver observer,
                              std::uint64_t writer = 0) {
    auto writing = drafts->saveDraft(draft, id, std::move(syncId), writer);
    queue->queued(id, draft);
    co_await std::move(writing);
    if (observer) {
        if (const SharedForms written = draft->forms()) {
            observer(ThoughtEditorState::WriteKind::draft, *written);
        }
    }
}

// The note row to store for `snapshot` over the loaded row, all but its body forms: those are
// copied from the shared forms on the database worker (bodyFormsOf).
db::Thought noteFieldsToStore(const db::Thought& loaded, const ThoughtDraftSnapshot& snapshot,
                              const DateTime& now) {
    db::Thought note = loaded;
    // A note stored without a title keeps none while the field stays empty.
    note.title = snapshot.title.empty() && !loaded.title
                     ? std::nullopt
                     : std::optional<std::string>(snapshot.title);
    note.bodyFormat = "superdoc";
    note.preview = snapshot.title.substr(0, snapshot.title.find('\n'));
    note.updatedAt = now;
    return note;
}

void setBodyForms(db::Thought& note, const ThoughtDraftSnapshot& forms) {
    note.body = forms.markdown;
    note.bodyJson =
        forms.bodyJson.empty() ? std::nullopt : std::optional<std::string>(forms.bodyJson);
    note.bodyPlaintext = forms.plaintext;
}

// A save's body forms, copied once, into the row the worker writes: copied into the note handed
// to the save first, a long note's forms were held twice more for the whole save (that note,
// then the candidate the worker made from it) beside the shared ones.
notes::BodyFormsInto bodyFormsOf(SharedForms forms) {
    return [forms = std::move(forms)](db::Thought& row) { setBodyForms(row, *forms); };
}

Task<void> saveInBackground(notes::ThoughtsRepository* thoughts, ThoughtDraftRepository* drafts,
                            PendingNoteWrites* pending, db::Thought note, SharedForms snapshot,
                            ThoughtEditorState::WriteObserver observer) {
    const std::int64_t id = note.id;
    std::exception_ptr failure;
    try {
        auto saving = thoughts->updateThought(std::move(note), drafts->markThoughtCommittedStep(),
                                              bodyFormsOf(snapshot));
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog("Background thought save failed: ", {}, failure);
        // The editor is gone: the copy on disk is what is left of the text.
        if (pending != nullptr) {
            auto keeping = pending->unsaved().keep(id, snapshot->title, snapshot->markdown,
                                                   describeWriteFailure(failure));
            co_await std::move(keeping);
        }
        co_return;
    }
    if (pending != nullptr) {
        pending->unsaved().release(id);
    }
    if (observer) {
        observer(ThoughtEditorState::WriteKind::save, *snapshot);
    }
}

// The two writes that carry an editor's unsaved edits past its note switch or disposal.
struct HandOver {
    ThoughtDraftRepository* drafts;
    notes::ThoughtsRepository* thoughts;
    PendingNoteWrites* pending;
    db::Thought loaded;
    std::function<DateTime()> clock;
    ThoughtEditorState::WriteObserver observer;
    std::shared_ptr<QueuedDrafts> queuedDrafts;
    std::shared_ptr<Completer<SharedForms>> snapshot = std::make_shared<Completer<SharedForms>>();
};

Task<void> handOverDraft(std::shared_ptr<HandOver> h, Task<SharedForms> forms) {
    SharedForms snapshot;
    try {
        snapshot = co_await std::move(forms);
    } catch (...) {
        h->snapshot->completeError(std::current_exception());
        throw;
    }
    auto writing = startNow(writeDraftDetached(h->drafts, h->queuedDrafts,
                                               std::make_shared<QueuedDraft>(snapshot),
                                               h->loaded.id, h->loaded.syncId, h->observer));
    h->snapshot->complete(snapshot);
    co_await std::move(writing);
}

Task<void> handOverSave(std::shared_ptr<HandOver> h, std::shared_ptr<Completer<void>> turn) {
    bool large = false;
    {
        TurnDone done{std::move(turn)};
        auto waiting = h->snapshot->future();
        const SharedForms snapshot = co_await std::move(waiting);
        large = snapshot->markdown.size() + snapshot->bodyJson.size() >= kLargeSaveBytes;
        auto saving = startNow(saveInBackground(h->thoughts, h->drafts, h->pending,
                                                noteFieldsToStore(h->loaded, *snapshot, h->clock()),
                                                snapshot, h->observer));
        done.complete();
        co_await std::move(saving);
    }
    // The closed note's last save copied its forms on the database thread, and nothing of the
    // note is held any more: the freed megabytes go back (the open editor does so after each
    // large save).
    h.reset();
    if (large) {
        releaseFreedMemory();
    }
}

// The open row without the three long forms a save replaces with its own: copied with them, a
// 20 MB note's row was 80 MB of copies and page faults on the main thread for each save.
db::Thought rowWithoutForms(db::Thought& row) {
    std::string body = std::exchange(row.body, {});
    std::optional<std::string> json = std::exchange(row.bodyJson, std::nullopt);
    std::string plaintext = std::exchange(row.bodyPlaintext, {});
    db::Thought shell = row;
    row.body = std::move(body);
    row.bodyJson = std::move(json);
    row.bodyPlaintext = std::move(plaintext);
    return shell;
}

Task<void> waitFor(TimerSource& timers, std::chrono::milliseconds delay) {
    auto done = std::make_shared<Completer<void>>();
    auto handle = timers.oneShot(delay, [done] { done->complete(); });
    auto waiting = done->future();
    co_await std::move(waiting);
}

}  // namespace

db::Thought noteToStore(const db::Thought& loaded, const ThoughtDraftSnapshot& snapshot,
                        const DateTime& now) {
    db::Thought note = noteFieldsToStore(loaded, snapshot, now);
    setBodyForms(note, snapshot);
    return note;
}

SharedForms ThoughtEditorState::readyForms() const {
    if (convertedBlocks_ != document().blocks()) {
        return nullptr;
    }
    if (convertedForms_) {
        return convertedForms_;
    }
    if (convertedFormsAreRows_ && currentThought_) {
        return std::make_shared<const ThoughtDraftSnapshot>(formsOfRow());
    }
    return nullptr;
}

ThoughtDraftSnapshot ThoughtEditorState::formsOfRow() const {
    ThoughtDraftSnapshot forms;
    forms.markdown = currentThought_->body;
    forms.bodyJson = currentThought_->bodyJson.value_or("");
    forms.plaintext = currentThought_->bodyPlaintext;
    return forms;
}

void ThoughtEditorState::keepConvertedForms(std::vector<BlockPtr> blocks, SharedForms forms) {
    convertedBlocks_ = std::move(blocks);
    // The write's own forms, not a copy (they were converted to their exact size).
    convertedForms_ = std::move(forms);
    convertedFormsAreRows_ = false;
}

void ThoughtEditorState::forgetConvertedRow() {
    if (convertedFormsAreRows_) {
        convertedFormsAreRows_ = false;
        convertedBlocks_.clear();
    }
}

ThoughtDraftSnapshot ThoughtEditorState::currentForms() {
    // One copy of the row's forms, not one into shared forms and a second out of them.
    const bool ready = convertedBlocks_ == document().blocks();
    ThoughtDraftSnapshot forms = ready && convertedForms_ ? *convertedForms_
                                 : ready && convertedFormsAreRows_ && currentThought_
                                     ? formsOfRow()
                                     : convertForms(document(), *blockForms_);
    forms.title = titleSync_.text();
    forms.bodyFormat = "superdoc";
    return forms;
}

ThoughtEditorState::WriteTurn ThoughtEditorState::takeWriteTurn() {
    WriteTurn turn{writeTail_, std::make_shared<Completer<void>>()};
    writeTail_ = turn.mine;
    return turn;
}

Task<SharedForms> ThoughtEditorState::snapshotInTurn(const WriteTurn& turn,
                                                     std::function<bool()> givesWay) {
    return formsInTurn(titleSync_.text(), document(), readyForms(), turn.previous,
                       services_.convertBodyForms, blockForms_, formsInFlight_,
                       std::move(givesWay));
}

void ThoughtEditorState::handOverUnsavedEdits() {
    if (isPreviewingRemoteChange_ || !currentThought_ || (!hasUnsavedChanges_ && !pendingSave_)) {
        return;
    }
    const std::int64_t id = currentThought_->id;
    services_.tracker->recordLocalEdit(id);
    auto handOver = std::make_shared<HandOver>(HandOver{
        services_.drafts, services_.thoughts, services_.pendingWrites,
        rowWithoutForms(*currentThought_), services_.clock, writeObserver_, queuedDrafts_});
    const WriteTurn turn = takeWriteTurn();
    services_.pendingWrites->track(id, handOverDraft(handOver, snapshotInTurn(turn)));
    services_.pendingWrites->track(id, handOverSave(handOver, turn.mine));
    hasUnsavedChanges_ = false;
    pendingSave_ = false;
}

Task<void> ThoughtEditorState::writeDraft(bool mayGiveWay) {
    if (isDisposed_ || isPreviewingRemoteChange_ || !currentThought_) {
        co_return;
    }
    const std::int64_t id = currentThought_->id;
    const std::optional<std::string> syncId = currentThought_->syncId;
    ThoughtDraftRepository* drafts = services_.drafts;
    const WriteObserver observer = writeObserver_;
    // Taken now: the editor may be gone when the forms come back, and the draft is still written.
    const std::shared_ptr<QueuedDrafts> queue = queuedDrafts_;
    const std::uint64_t writer = writer_;
    const LifetimeToken alive = token();
    services_.tracker->recordLocalEdit(id);
    const WriteTurn turn = takeWriteTurn();
    TurnDone done{turn.mine};
    const std::vector<BlockPtr> blocksAtStart = document().blocks();
    convertingBlocks_ = blocksAtStart;
    const std::uint64_t asked = ++formsInFlight_->draftsAsked;
    std::function<bool()> givesWay;
    if (mayGiveWay) {
        givesWay = [inFlight = formsInFlight_, asked] { return inFlight->draftsAsked != asked; };
    }
    auto snapshotting = snapshotInTurn(turn, std::move(givesWay));
    SharedForms snapshot = co_await std::move(snapshotting);
    if (alive.isAlive() && convertingBlocks_ == blocksAtStart) {
        convertingBlocks_.clear();
    }
    if (!snapshot) {
        co_return;  // a later draft of the note is on its way with this text and what followed
    }
    // The save (and the history checkpoint) that follows a pause in typing finds the forms
    // ready: no second conversion and no trip to the pool on its way to the database.
    if (alive.isAlive() && activeThoughtId_ == id && document().blocks() == blocksAtStart) {
        keepConvertedForms(blocksAtStart, snapshot);
    }
    const auto queued = std::make_shared<QueuedDraft>(std::move(snapshot));
    auto writing =
        startNow(writeDraftDetached(drafts, queue, queued, id, syncId, observer, writer));
    done.complete();
    try {
        co_await std::move(writing);
    } catch (...) {
        debugLog("Thought draft write failed: ", {}, std::current_exception());
        const SharedForms failed = queued->forms();
        if (failed && alive.isAlive() && activeThoughtId_ == id) {
            noteWriteFailed(std::current_exception(), *failed);
        }
    }
}

Task<void> ThoughtEditorState::saveImmediately() {
    if (isDisposed_ || !currentThought_ || isPreviewingRemoteChange_ || isRecoveryInProgress_ ||
        (!hasUnsavedChanges_ && !pendingSave_)) {
        co_return;
    }
    if (isSaving_) {
        pendingSave_ = true;
        co_return;
    }
    // The save is claimed while its forms are converted off the main thread.
    isSaving_ = true;
    saveEnded_ = std::make_shared<Completer<void>>();
    TurnDone ended{saveEnded_};
    const bool forced = pendingSave_;
    pendingSave_ = false;
    const std::int64_t id = currentThought_->id;
    const int revision = documentRevision_;
    const std::string titleAtStart = titleSync_.text();
    const std::vector<BlockPtr> blocksAtStart = document().blocks();
    const LifetimeToken alive = token();
    const WriteObserver observer = writeObserver_;
    const WriteTurn turn = takeWriteTurn();
    TurnDone done{turn.mine};
    auto snapshotting = snapshotInTurn(turn);
    SharedForms converted;
    try {
        converted = co_await std::move(snapshotting);
    } catch (...) {
        // The claim must not outlive a failed conversion, or no save would ever run again.
        debugLog("Immediate thought save failed: ", {}, std::current_exception());
        if (alive.isAlive() && activeThoughtId_ == id) {
            isSaving_ = false;
            tickSaveState();
        }
        co_return;
    }
    if (!alive.isAlive() || activeThoughtId_ != id) {
        co_return;
    }
    const ThoughtDraftSnapshot& snapshot = *converted;
    if (document().blocks() == blocksAtStart) {
        keepConvertedForms(blocksAtStart, converted);
    }
    const bool editedMeanwhile = documentRevision_ != revision || titleSync_.text() != titleAtStart;
    if (snapshot.title == lastSavedTitle_ && snapshot.markdown == lastSavedBody() &&
        snapshot.bodyJson == lastSavedBodyJson() && !forced) {
        isSaving_ = false;
        hasUnsavedChanges_ = editedMeanwhile;
        if (!editedMeanwhile) {
            noteTextStored();  // the text on screen is the stored one
        }
        const bool again = pendingSave_;
        pendingSave_ = false;
        tickSaveState();
        if (again) {
            restartSaveTimer();
        }
        co_return;
    }
    tickSaveState();
    db::Thought note =
        noteFieldsToStore(rowWithoutForms(*currentThought_), snapshot, services_.clock());
    std::optional<db::Thought> saved;
    std::exception_ptr failure;
    // Signed: the saved row comes back below, so this editor's watch need not read it again.
    // Moved, as the saved row below: each copy of a long note's forms is megabytes.
    auto saving = startNow(services_.thoughts->updateThought(
                               std::move(note),
                               [step = services_.drafts->markThoughtCommittedStep(),
                                writer = writer_](db::Session& s, const db::Thought& saved) {
                                   s.signWrites(writer);
                                   step(s, saved);
                               },
                               bodyFormsOf(converted)),
                           services_.pendingWrites, id);
    done.complete();
    try {
        saved = co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog("Immediate thought save failed: ", {}, failure);
        if (!alive.isAlive() || activeThoughtId_ != id) {
            co_return;
        }
        isSaving_ = false;
        pendingSave_ = false;
        if (isDeletedNoteError(failure)) {
            // The note was deleted under the editor: its row is on its way and closes the
            // editor; nothing is saved into a note no screen shows, and nothing is retried.
            hasUnsavedChanges_ = false;
            tickSaveState();
            co_return;
        }
        hasUnsavedChanges_ = true;
        noteWriteFailed(failure, snapshot);
        reportSaveFailure(failure);
        co_return;
    }
    if (observer) {
        observer(WriteKind::save, snapshot);
    }
    const std::size_t savedBytes = saved->body.size() + bodyJsonOf(*saved).size();
    const bool large = savedBytes >= kLargeSaveBytes;
    if (!alive.isAlive() || activeThoughtId_ != id) {
        // The note was left (or its editor closed) while the save ran: what the save freed on
        // the database thread still goes back, as it does for the note on screen.
        if (large) {
            freeOnWorker(std::move(saved));
            releaseFreedMemoryAfterWrites(savedBytes);
        }
        co_return;
    }
    // The row replaced holds the previous forms, tens of megabytes for a long note: freed on a
    // worker then, and where it is for a short one (a worker's trim after every key is waste).
    std::optional<db::Thought> replaced = std::exchange(currentThought_, std::move(saved));
    if (large) {
        freeOnWorker(std::move(replaced));
    }
    const db::Thought& stored = *currentThought_;
    // The row holds the forms just converted (unless the save changed them, as it does with
    // links to other notes): they are read there from now on, not kept a second time.
    if (convertedForms_ && convertedBlocks_ == blocksAtStart &&
        stored.body == convertedForms_->markdown &&
        bodyJsonOf(stored) == convertedForms_->bodyJson &&
        stored.bodyPlaintext == convertedForms_->plaintext) {
        convertedForms_.reset();
        convertedFormsAreRows_ = true;
    } else {
        forgetConvertedRow();
    }
    if (controller_ != nullptr) {
        controller_->noteSaved(stored.version);
    }
    lastSavedTitle_ = stored.title.value_or("");
    takeRowAsSaved(true);
    // A save of a large note copied its forms on the database thread, whose malloc arena keeps
    // the freed megabytes resident otherwise: each key of a 1 MB note grew the process by several.
    if (savedBytes >= kLargeSaveBytes) {
        releaseFreedMemoryAfterWrites(savedBytes);
    }
    knownAssetIds_ = documentAssetIds(document());
    if (knownAssetIds_ != syncedAssetIds_) {
        spawn(syncMediaReferences(), "editor media clean-up");
    }
    const bool titleKept = titleSync_.text() == snapshot.title;
    const bool documentKept = documentRevision_ == revision;
    if (titleKept && lastSavedTitle_ != titleSync_.text()) {
        const long length = static_cast<long>(text::utf16Length(lastSavedTitle_));
        titleSync_.setText(lastSavedTitle_, clampTextSelection(titleSync_.selection(), length));
        notify(EditorStateChange::titleReplaced);
    }
    isSaving_ = false;
    hasUnsavedChanges_ = !(titleKept && documentKept);
    if (titleKept && documentKept) {
        savedDocumentRevision_ = documentRevision_;
        noteTextStored();
    }
    const bool again = pendingSave_ || !titleKept || !documentKept;
    pendingSave_ = false;
    tickSaveState();
    if (again) {
        restartSaveTimer();
    }
}

Task<void> ThoughtEditorState::flushPendingEdits() {
    const LifetimeToken alive = token();
    auto writing = writeDraft();
    co_await std::move(writing);
    // A save already under way stores only the text it started with, and what came after it
    // waits for the save timer, which an app that is quitting never reaches: wait for that save
    // and store the rest here. Bounded, so a save that keeps failing cannot hold the flush.
    for (int round = 0; round < kFlushSaveRounds && alive.isAlive();) {
        if (isSaving_ && saveEnded_ && !saveEnded_->isCompleted()) {
            auto ending = saveEnded_->future();
            co_await std::move(ending);
            continue;
        }
        if (!hasUnsavedChanges_ && !pendingSave_) {
            break;
        }
        ++round;
        saveTimer_.cancel();
        auto saving = saveImmediately();
        co_await std::move(saving);
        if (alive.isAlive() && writeFailure_) {
            break;  // kept in the draft and the note's copy; the close guard asks
        }
    }
}

Task<void> ThoughtEditorState::saveFromController() {
    const LifetimeToken alive = token();
    auto first = saveImmediately();
    co_await std::move(first);
    while (alive.isAlive() && (isSaving_ || pendingSave_)) {
        auto pause = waitFor(*services_.timers, kControllerSavePoll);
        co_await std::move(pause);
        if (alive.isAlive() && !isSaving_ && pendingSave_) {
            auto again = saveImmediately();
            co_await std::move(again);
        }
    }
}

void ThoughtEditorState::noteWriteFailed(std::exception_ptr error,
                                         const ThoughtDraftSnapshot& snapshot) {
    if (!currentThought_) {
        return;
    }
    const std::int64_t id = currentThought_->id;
    std::string message = describeWriteFailure(error);
    std::optional<std::filesystem::path> copy = writeFailure_ ? writeFailure_->copy : std::nullopt;
    writeFailure_ = EditorWriteFailure{message, copy};
    tickSaveState();
    if (services_.pendingWrites == nullptr) {
        return;
    }
    auto keep = [](ThoughtEditorState* self, LifetimeToken alive, std::int64_t id,
                   Task<std::optional<std::filesystem::path>> keeping) -> Task<void> {
        const auto path = co_await std::move(keeping);
        if (path && alive.isAlive() && self->activeThoughtId_ == id && self->writeFailure_) {
            self->writeFailure_->copy = *path;
            self->tickSaveState();
        }
    };
    services_.pendingWrites->track(
        id, keep(this, token(), id,
                 services_.pendingWrites->unsaved().keep(id, snapshot.title, snapshot.markdown,
                                                         std::move(message))));
}

void ThoughtEditorState::retryFailedWrite() {
    if (!writeFailure_ || isDisposed_) {
        return;
    }
    pendingSave_ = true;
    spawn(flushPendingEdits(), "editor retry after a failed write");
}

void ThoughtEditorState::noteTextStored() {
    if (services_.pendingWrites != nullptr && currentThought_) {
        services_.pendingWrites->unsaved().release(currentThought_->id);
    }
    if (writeFailure_) {
        writeFailure_.reset();
        tickSaveState();
    }
}

void ThoughtEditorState::reportSaveFailure(std::exception_ptr error) {
    if (!isCorruptionError(error)) {
        if (services_.showToast) {
            services_.showToast("Could not save right now. We'll keep your changes in the editor.",
                                true);
        }
        return;
    }
    if (isRecoveryInProgress_ || !services_.recoverFromCorruption) {
        return;
    }
    isRecoveryInProgress_ = true;
    saveTimer_.cancel();
    tickSaveState();
    const LifetimeToken alive = token();
    auto recover = [](ThoughtEditorState* self, LifetimeToken alive,
                      std::function<Task<void>()> run) -> Task<void> {
        try {
            auto recovering = run();
            co_await std::move(recovering);
        } catch (...) {
            debugLog("Corruption recovery workflow failed: ", {}, std::current_exception());
        }
        if (alive.isAlive()) {
            self->isRecoveryInProgress_ = false;
            self->tickSaveState();
        }
    };
    spawn(recover(this, alive, services_.recoverFromCorruption), "editor corruption recovery");
}

Task<void> ThoughtEditorState::syncMediaReferences() {
    if (isDisposed_ || !currentThought_) {
        co_return;
    }
    const std::int64_t id = currentThought_->id;
    std::set<std::string> ids = documentAssetIds(document());
    knownAssetIds_ = ids;
    syncedAssetIds_ = ids;
    notes::MediaAssetsRepository* media = services_.media;
    if (media == nullptr) {
        co_return;
    }
    auto finding = media->unreferencedAssetsForThought(ids, id);
    const std::vector<db::MediaAsset> unreferenced = co_await std::move(finding);
    if (unreferenced.empty()) {
        co_await sweepOrphanMediaFiles();
        co_return;
    }
    // Undo must never bring back a broken image: media that an undo step still shows stay until
    // that step leaves the history.
    auto reading = services_.database->run(
        [id](db::Session& s) { return ThoughtEditorHistoryRepository::storedBodiesIn(s, id); });
    const std::vector<std::string> bodies = co_await std::move(reading);
    for (const db::MediaAsset& asset : unreferenced) {
        const bool inHistory = std::any_of(bodies.begin(), bodies.end(), [&](const auto& body) {
            return body.find(asset.assetId) != std::string::npos;
        });
        if (inHistory) {
            continue;
        }
        // Only a file inside the media folder is ever deleted, whatever the row says.
        try {
            mediaStore().deleteLocalFile(asset.localPath);
        } catch (const std::exception& e) {
            debugLog("Could not delete media file", {}, e.what());
        }
        auto deleting = media->deleteAsset(asset.assetId);
        co_await std::move(deleting);
    }
    co_await sweepOrphanMediaFiles();
}

media::LocalMediaStore ThoughtEditorState::mediaStore() const {
    return services_.mediaFolder ? media::LocalMediaStore(*services_.mediaFolder)
                                 : media::LocalMediaStore();
}

Task<void> ThoughtEditorState::sweepOrphanMediaFiles() {
    // Files an insertion wrote before its row failed: no row names them. Rows of every state
    // count (a tombstoned row's file is the clean-up's), and young files may still get theirs.
    auto listing = services_.database->run([](db::Session& s) {
        std::set<std::string> ids;
        for (const auto& row : s.select("SELECT asset_id FROM media_assets")) {
            if (auto id = row.readNullable<std::string>("asset_id")) {
                ids.insert(*id);
            }
        }
        return ids;
    });
    const std::set<std::string> known = co_await std::move(listing);
    try {
        mediaStore().sweepOrphanFiles(known, kOrphanMediaAge);
    } catch (const std::exception& e) {
        debugLog("Could not sweep media files", {}, e.what());
    }
}

}  // namespace kestrova::thought_editor
