// ThoughtEditorState: the state of one note's editor, without any widget. It binds a note id to
// the headless Editor, loads the note with its unsaved draft applied, writes the draft 50 ms and
// saves the note 200 ms after the last edit, records undo checkpoints 400 ms after it, reacts to
// cloud versions kept in the draft row, and keeps every acknowledged keystroke through note
// switches, disposal and app pauses. Every timer comes from the services' timer source, so tests
// drive it with a manual clock. The view mirrors the title field into `title()`, shows
// `editor()` (replaced on document swaps, announced to listeners) and reads the save state.
// Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/lifetime_guard.h"
#include "core/async/stream_subscription.h"
#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "document/block_forms_cache.h"
#include "document/editor.h"
#include "document/formulas/table_calculation.h"
#include "document/serialization_cache.h"
#include "features/thought_editor/media/local_media_store.h"
#include "features/thought_editor/services/queued_draft.h"
#include "features/thought_editor/services/thought_draft_streams.h"
#include "features/thought_editor/services/thought_editor_history_repository.h"
#include "features/thought_editor/state/dead_key_ime_guard.h"
#include "features/thought_editor/state/thought_editor_controller.h"
#include "features/thought_editor/state/thought_editor_services.h"
#include "features/thought_editor/state/title_text_sync.h"

namespace kestrova::thought_editor {

// One write's converted forms, shared (never copied) by the write and the editor's last forms.
using SharedForms = std::shared_ptr<const ThoughtDraftSnapshot>;

// The editor's conversion of its document under way, one at a time (main thread only). A write
// of the same blocks takes its forms; a write of other blocks waits for it to end first, and a
// draft of the timer that a later draft was asked behind gives way. Each conversion of a 20 MB
// note holds its 65 MB of forms from its start: a key's draft and save converted the same text
// side by side, and under load every key's draft started one more, all held until the first
// ended.
struct FormsInFlight {
    std::vector<BlockPtr> blocks;
    std::shared_ptr<Completer<SharedForms>> forms;  // none while no conversion runs
    std::uint64_t draftsAsked = 0;
};

enum class RemoteChangePreviewSide { local, cloud };
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

struct UndoRedoAvailability {
    bool canRedo = false;
    bool canUndo = false;
    bool redoCloud = false;
    bool undoCloud = false;
    friend bool operator==(const UndoRedoAvailability&, const UndoRedoAvailability&) = default;
};

// What changed, for the view's rebuilds. `inputRoleLost`: another editor took the input role, so
// this one drops focus and popups. `scrollRestore`: scroll to `scrollOffsetToRestore()` (plus the
// layout's top inset) once the document is laid out. `focusTitle`: focus the title field.
enum class EditorStateChange {
    documentReplaced,
    titleReplaced,
    saveState,
    cloudChange,
    history,
    loaded,
    inputRoleLost,
    scrollRestore,
    focusTitle,
    // The note's row changed (its flags or schedule) without a new document.
    rowChanged
};

// Makes a text block end with the linked citation marker "[n]" (the twin editor's citations).
struct LinkCitationMarkerRequest : EditRequest {
    std::string nodeId;
    int n = 0;
};

// The latest write of the note did not reach the database: what went wrong and what to do
// (`message`), and the file that holds a copy of the text once it is written.
struct EditorWriteFailure {
    std::string message;
    std::optional<std::filesystem::path> copy;
};

class ThoughtEditorState {
  public:
    static constexpr std::chrono::milliseconds kDraftDelay{50};
    static constexpr std::chrono::milliseconds kSaveDelay{200};
    static constexpr std::chrono::milliseconds kHistoryDelay{400};
    static constexpr int kMostHistoryDeferrals = 25;  // 10 s
    static constexpr std::chrono::milliseconds kMediaScanDelay{900};
    static constexpr std::chrono::milliseconds kMediaSyncDelay{2000};
    // A media file without a row is swept only after this long: its row may still be coming.
    static constexpr std::chrono::seconds kOrphanMediaAge{3600};
    static constexpr std::chrono::milliseconds kControllerSavePoll{25};
    // Saves one flush runs at most after the one under way (each covers the edits before it).
    static constexpr int kFlushSaveRounds = 3;
    // A draft is written at least this often while keys keep coming without a pause.
    static constexpr std::chrono::milliseconds kDraftMaxWait{1000};

    using Listener = std::function<void(EditorStateChange)>;
    // A draft write or a save that reached the database, with what it stored.
    enum class WriteKind { draft, save };
    using WriteObserver = std::function<void(WriteKind, const ThoughtDraftSnapshot&)>;

    ThoughtEditorState(std::int64_t thoughtId, ThoughtEditorServices services,
                       ThoughtEditorController* controller = nullptr);
    ~ThoughtEditorState();
    ThoughtEditorState(const ThoughtEditorState&) = delete;
    ThoughtEditorState& operator=(const ThoughtEditorState&) = delete;

    void init();
    // Unsaved edits are written as a draft and saved in the background, both tracked in
    // PendingNoteWrites; they outlive the state.
    void dispose();
    bool isDisposed() const { return isDisposed_; }

    // --- what the view shows ---
    Editor& editor() { return *editor_; }
    const Document& document() const { return editor_->document(); }
    std::int64_t activeThoughtId() const { return activeThoughtId_; }
    const std::optional<db::Thought>& currentThought() const { return currentThought_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& loadError() const { return loadError_; }
    const TitleTextSync& title() const { return titleSync_; }
    const std::string& editorRoleKey() const { return editorRoleKey_; }
    DeadKeyImeGuard& deadKeyImeGuard() { return deadKeyImeGuard_; }
    formulas::TableCalculationController& tableCalculation() { return tableCalculation_; }
    int addListener(Listener listener);
    void removeListener(int id);
    void setWriteObserver(WriteObserver observer) { writeObserver_ = std::move(observer); }
    // A seasonal word was typed at the end of a block (once per block until its text changes to
    // something else and back): the view shows the reaction at the caret.
    void setFestiveReaction(std::function<void(FestiveWord)> react) {
        festiveReaction_ = std::move(react);
    }

    // --- input from the view ---
    void titleFieldChanged(std::string text, TextSelection selection);
    void setTitleFocused(bool focused);
    void setDocumentFocused(bool focused);
    // Focus the title once the note has loaded (a blank note the workspace just created).
    void setFocusTitleWhenLoaded(bool focus);
    // Escape: true when the editor took the key (the cloud-change preview closes).
    bool handleEscapeKey();
    void appLifecycleChanged(AppLifecycleState state);
    // The scroll view's position in logical pixels and the layout's inset above the document.
    void scrollPositionChanged(double pixels, double topInset);
    // A user scroll came to rest: its offset is remembered for the note.
    void scrollCameToRest();
    std::optional<double> scrollOffsetToRestore() const;
    // Where the note was left as text, when that is known (the offset is then only a fallback).
    std::optional<ScrollPlace> scrollPlaceToRestore() const;
    // Asked when the offset is remembered: the text place the view shows now.
    void setScrollPlaceReader(std::function<ScrollPlaceReading()> reader) {
        scrollPlaceReader_ = std::move(reader);
    }
    std::int64_t readingMillis() const { return readingMillis_; }
    // The host shows another note in this editor.
    void switchHostThought(std::int64_t thoughtId);
    void openThought(std::int64_t thoughtId, bool force = false);

    // --- save state ---
    bool hasUnsavedChanges() const { return hasUnsavedChanges_; }
    bool isSaving() const { return isSaving_; }
    bool pendingSave() const { return pendingSave_; }
    bool isRecoveryInProgress() const { return isRecoveryInProgress_; }
    // Set from a failed draft write or save until a save of the text on screen succeeds.
    const std::optional<EditorWriteFailure>& writeFailure() const { return writeFailure_; }
    // "Try again": writes the draft and saves now, even without a new edit.
    void retryFailedWrite();
    int saveStateTick() const { return saveStateTick_; }
    int documentRevision() const { return documentRevision_; }
    int savedDocumentRevision() const { return savedDocumentRevision_; }
    const std::string& lastSavedTitle() const { return lastSavedTitle_; }
    const std::string& lastSavedBody() const {
        return savedFromRow_ ? currentThought_->body : lastSavedBody_;
    }

    void markUnsavedAndScheduleSave();
    // `mayGiveWay`: the draft timer's, which writes nothing when a later draft was asked while
    // it waited for another conversion of the note (the later one holds all of its text).
    Task<void> writeDraft(bool mayGiveWay = false);
    Task<void> saveImmediately();
    Task<void> flushPendingEdits();
    Task<void> saveFromController();
    void discardLocalChanges();

    // --- cloud changes ---
    const std::optional<db::ThoughtDraft>& latestDraft() const { return latestDraft_; }
    bool hasCloudChange() const;
    bool isPreviewingRemoteChange() const { return isPreviewingRemoteChange_; }
    RemoteChangePreviewSide remoteChangePreviewSide() const { return previewSide_; }
    Task<void> startRemoteChangePreview();
    void toggleRemoteChangePreviewSide();
    Task<void> acceptRemoteChange();
    Task<void> mergeRemoteChange();
    Task<void> discardRemoteChange();
    void cancelRemotePreview();

    // --- persisted undo ---
    const ThoughtEditorHistoryState& historyState() const { return historyState_; }
    UndoRedoAvailability undoRedoAvailability() const { return undoRedo_; }
    Task<void> performUndo();
    Task<void> performRedo();
    Task<void> recordHistoryCheckpoint(bool force = false);

    const std::set<std::string>& knownAssetIds() const { return knownAssetIds_; }

    // --- AI formatting and AI edits (thought_editor_state_ai.cpp) ---
    // The document's body JSON from the serialization cache.
    const std::string& bodyJson();
    // A document swap that is not an edit (a preview or a restore): nothing is marked unsaved.
    void swapDocument(Document document, std::optional<DocumentSelection> selection = std::nullopt);
    // The pending draft write and save are cancelled (a formatting run starts).
    void cancelWriteTimers();
    // The draft write and the save timer start again without a new edit (a run was undone).
    void scheduleDraftAndSave();
    // The title written by the AI as an edit of the field, caret at its end.
    void applyTitleEdit(std::string title);
    bool titleFocused() const { return titleFocused_; }
    bool documentFocused() const { return documentFocused_; }

  private:
    struct IncomingResult {
        bool isNewThought = false;
        bool rowMoved = false;
    };

    // loading (thought_editor_state_load.cpp)
    void subscribeToThought(std::int64_t thoughtId);
    // `read`: the row's document, read on a worker.
    void handleThoughtRow(std::optional<EffectiveThought> row,
                          std::optional<Document> read = std::nullopt);
    // Opening a long note reads its stored body into a document on a worker first (0.7 s for
    // 200 000 lines); the row (taken from `row`) is then handled with that document.
    bool readLongNoteOffMain(std::optional<EffectiveThought>& row);
    // The row moves into currentThought_ (unless it is none).
    IncomingResult applyIncomingThought(std::optional<db::Thought> row,
                                        std::optional<Document> read = std::nullopt);
    void replaceDocument(Document document,
                         std::optional<DocumentSelection> initialSelection = std::nullopt);
    // A note stored as markdown only gets its JSON and plain text once, written on a worker.
    static bool needsBodyUpgrade(const db::Thought& row);
    Task<void> upgradeBodyFormat(std::int64_t id, std::int64_t version);
    std::int64_t upgradingBodyOf_ = 0;  // the note whose upgrade runs, if any
    void attachController();
    void detachController();

    // edits (thought_editor_state_edits.cpp)
    void handleEditorEvents(const std::vector<ChangeEvent>& events);
    // `events`: the edit's, when the change is one (the table sync then looks only at them).
    void handleDocumentChange(const std::vector<ChangeEvent>* events = nullptr);
    void handleSelectionChange();
    void convertRuleShortcut();
    void reapplyActiveCitation();
    void reactToFestiveWord();
    bool ensureCaretInTextBlock();
    void setActiveCitation(std::optional<int> n);
    void insertAttributedText(std::string text, int n);
    void installHandlers(Editor& editor);
    void scheduleMediaScan();
    std::optional<std::string> readSelectedText() const;

    // saving (thought_editor_state_save.cpp)
    // The forms of the current text from the pieces kept per block (only changed blocks are
    // converted), or the draft's when it converted these very blocks.
    ThoughtDraftSnapshot currentForms();
    // A copy of the long forms the open row holds.
    ThoughtDraftSnapshot formsOfRow() const;
    // The editor's snapshot with the body forms converted on a worker, handed back only after
    // every earlier write of this editor reached the database queue, so writes stay in edit
    // order although their conversions run side by side. `turn` is completed by the caller
    // once its own write is queued.
    struct WriteTurn {
        std::shared_ptr<Completer<void>> previous;
        std::shared_ptr<Completer<void>> mine;
    };
    WriteTurn takeWriteTurn();
    // `givesWay` (a timer's draft) ends it with no forms when, after waiting for another
    // conversion, it says a later write holds the text.
    Task<SharedForms> snapshotInTurn(const WriteTurn& turn, std::function<bool()> givesWay = {});
    void handOverUnsavedEdits();
    void restartSaveTimer();
    Task<void> syncMediaReferences();
    Task<void> sweepOrphanMediaFiles();
    media::LocalMediaStore mediaStore() const;
    void reportSaveFailure(std::exception_ptr error);
    // A write of `snapshot` failed: shown at once and its text kept in a copy on disk.
    void noteWriteFailed(std::exception_ptr error, const ThoughtDraftSnapshot& snapshot);
    void noteTextStored();

    // cloud (thought_editor_state_cloud.cpp)
    void handleThoughtDraftStream(std::optional<db::ThoughtDraft> draft);
    void applySnapshotToEditor(const ThoughtDraftSnapshot& snapshot);
    void closePreview();
    bool differsFromLastSaved(const ThoughtDraftSnapshot& snapshot) const;

    // history (thought_editor_state_history.cpp)
    // The history of currentThought_ (none without one).
    void loadHistory();
    void scheduleHistoryCheckpoint();
    void applyHistoryState(ThoughtEditorHistoryState state);
    HistoryTextInPlace currentHistoryText();
    Task<ThoughtEditorHistorySnapshot> historyBaseline();
    void restoreHistoryEntry(ThoughtEditorHistoryState state);

    // focus, scrolling and reading time (thought_editor_state_focus.cpp)
    void claimInputRole();
    void focusTitleStep();
    void handleActiveInputRoleChanged(const std::optional<std::string>& next);
    void rememberScrollOffset();
    void restoreScrollOffset(std::int64_t thoughtId);
    void startReadingClock();
    void stopReadingClock();
    void flushReadingTime();

    void notify(EditorStateChange change);
    void tickSaveState();
    void updateEditingRegistration();
    LifetimeToken token() const { return guard_.token(); }

    ThoughtEditorServices services_;
    ThoughtEditorController* controller_ = nullptr;
    LifetimeGuard guard_;
    std::string editorRoleKey_;

    std::int64_t activeThoughtId_ = 0;
    std::optional<db::Thought> currentThought_;
    bool isLoading_ = true;
    std::optional<std::string> loadError_;
    bool isInitialised_ = false;
    bool isDisposed_ = false;

    std::unique_ptr<Editor> editor_;
    std::unique_ptr<Editor> retiredEditor_;
    std::uint64_t rowReads_ = 0;
    int editorListenerId_ = 0;
    EditorDocumentSerializationCache serializationCache_;
    // The saves' conversions (on the worker pool) reuse the pieces of unchanged blocks.
    std::shared_ptr<BlockFormsCache> blockForms_ = std::make_shared<BlockFormsCache>();
    TitleTextSync titleSync_;
    DeadKeyImeGuard deadKeyImeGuard_;
    formulas::TableCalculationController tableCalculation_;

    // The forms the note row held when this editor last saved or took it. After a save or a
    // load they are the open row's own (savedFromRow_): read there, not copied (a long note's
    // forms are megabytes each); they are kept apart only while the open row differs from them.
    const std::string& lastSavedBodyJson() const;
    // The plain text of the last saved body JSON when it is known (this editor saved it, or the
    // row it took holds it), so a history checkpoint does not read a long note's JSON back.
    const std::string* lastSavedPlaintext() const;
    // The open row's forms are now the last saved ones.
    void takeRowAsSaved(bool plaintextKnown);
    // The open row is about to be replaced while the last saved forms stay: moved out of it.
    void keepSavedFormsApart();
    bool rowHoldsSavedFormsExactly(const db::Thought& row) const;
    void clearSavedForms();
    std::string lastSavedTitle_;
    bool savedFromRow_ = false;
    bool savedRowPlaintextKnown_ = false;
    std::string lastSavedBody_;
    std::string lastSavedBodyJson_;
    std::optional<std::string> lastSavedPlaintext_;
    int documentRevision_ = 0;
    int savedDocumentRevision_ = 0;
    bool hasUnsavedChanges_ = false;
    bool isSaving_ = false;
    // Completed when the save that set isSaving_ has ended, whichever way.
    std::shared_ptr<Completer<void>> saveEnded_;
    bool pendingSave_ = false;
    bool isRecoveryInProgress_ = false;
    std::optional<EditorWriteFailure> writeFailure_;
    int saveStateTick_ = 0;
    bool convertingRule_ = false;
    bool insertingFromController_ = false;
    std::optional<int> activeCitation_;
    std::optional<std::string> activeCitationNodeId_;
    // The block whose seasonal word was last answered.
    std::optional<std::string> festiveTriggerNodeId_;
    std::function<void(FestiveWord)> festiveReaction_;
    bool titleFocused_ = false;
    bool focusTitleWhenLoaded_ = false;
    bool documentFocused_ = false;

    bool isPreviewingRemoteChange_ = false;
    RemoteChangePreviewSide previewSide_ = RemoteChangePreviewSide::local;
    std::optional<ThoughtDraftSnapshot> remotePreviewLocalSnapshot_;
    std::optional<db::ThoughtDraft> latestDraft_;
    bool isApplyingSnapshot_ = false;

    ThoughtEditorHistoryState historyState_;
    // Whether historyState_ holds its current entry's content (a long note's is dropped).
    bool currentEntryKept_ = true;
    UndoRedoAvailability undoRedo_;
    bool applyingHistory_ = false;
    // An edit of the user's since the last checkpoint or step: only then has an undo something
    // to record first. A step's own text is its entry, even where its forms read back a little
    // differently, and recording it again would write over the steps still to redo.
    bool editedSinceHistory_ = false;
    // Checkpoints sent to the database worker and not yet back. A checkpoint whose timer fires
    // meanwhile waits for them (`historyCheckpointWaiting_`) and then records the text as it is
    // then: each one queued held a whole copy of the note's forms, and a long note's writes can
    // take the worker longer than the pause between keys (a 20 MB note grew by a gigabyte).
    int historyCheckpointsInFlight_ = 0;
    bool historyCheckpointWaiting_ = false;

    std::set<std::string> knownAssetIds_;
    std::set<std::string> syncedAssetIds_;

    // Signs this editor's drafts and saves, so its own watches skip them: it already holds
    // what it wrote, and reading a long note back after every key cost as much as the write.
    const std::uint64_t writer_ = db::newWriterId();
    // This editor's drafts still waiting in the database worker's queue (shared with the writes
    // handed over at a switch or disposal, which outlive it).
    const std::shared_ptr<QueuedDrafts> queuedDrafts_ = std::make_shared<QueuedDrafts>();
    StreamSubscription thoughtSubscription_;
    StreamSubscription draftSubscription_;
    TimerSlot draftTimer_;
    // When the draft timer was first started since the last draft write (timer clock).
    std::chrono::milliseconds draftPendingSince_{0};
    TimerSlot saveTimer_;
    TimerSlot historyTimer_;
    TimerSlot mediaScanTimer_;
    TimerSlot mediaSyncTimer_;
    TimerSlot retireTimer_;

    std::shared_ptr<Completer<void>> writeTail_;
    // The forms last converted, reused while the document's blocks are the same objects.
    std::vector<BlockPtr> convertedBlocks_;
    SharedForms convertedForms_;
    // The forms converted last are the open row's own (the save stored them as they were), so
    // they are read there rather than kept twice.
    bool convertedFormsAreRows_ = false;
    // The converted forms of convertedBlocks_, if this editor knows them, or none.
    SharedForms readyForms() const;
    // Keeps `forms` as the converted forms of `blocks` (the document's blocks now).
    void keepConvertedForms(std::vector<BlockPtr> blocks, SharedForms forms);
    void forgetConvertedRow();
    // The blocks a draft's conversion is writing the forms of on a worker, while it runs.
    std::vector<BlockPtr> convertingBlocks_;
    const std::shared_ptr<FormsInFlight> formsInFlight_ = std::make_shared<FormsInFlight>();
    int historyDeferrals_ = 0;  // checkpoints put off in a row for such a conversion

    std::vector<std::pair<int, Listener>> listeners_;
    int nextListenerId_ = 1;
    int inputRoleListenerId_ = 0;
    std::optional<double> scrollPixels_;
    std::function<ScrollPlaceReading()> scrollPlaceReader_;
    double scrollTopInset_ = 0;
    std::optional<std::chrono::milliseconds> readingStartedAt_;
    std::int64_t readingMillis_ = 0;
    // The note the reading time was spent on: an id alone may name another note once the tables
    // were emptied under the editor (sign-out, wipe) and a new note took it.
    struct ReadingNote {
        std::int64_t id = 0;
        std::optional<std::string> syncId;  // given later to a note made without one
        DateTime createdAt;
        bool isSameNote(const db::Thought& note) const;
    };
    std::optional<ReadingNote> readingNote_;
    WriteObserver writeObserver_;
};

// Note row to store for `snapshot` over the loaded row (title, body forms, preview, time).
db::Thought noteToStore(const db::Thought& loaded, const ThoughtDraftSnapshot& snapshot,
                        const DateTime& now);

// The media asset ids the document links to (images, image rows, video, audio, files).
std::set<std::string> documentAssetIds(const Document& document);

}  // namespace kestrova::thought_editor
