// The headless editor of one document: edit requests are offered to an ordered list of
// handlers, the first command returned runs inside a transaction that may run further
// commands, the change events of a transaction reach the listeners together, and each
// transaction (or group of typing) is one undo step. Nothing here draws or knows GTK.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor {

struct EditRequest {
    virtual ~EditRequest() = default;
};
using RequestPtr = std::shared_ptr<const EditRequest>;

enum class ChangeType { NodeInserted, NodeRemoved, NodeChanged, SelectionChanged };

struct ChangeEvent {
    ChangeType type = ChangeType::NodeChanged;
    std::string nodeId;      // empty for a selection change
    std::string reason;      // selection changes: "userInteraction", "contentChange"
    std::string changeType;  // selection changes: "insertContent", "deleteContent", ...
    // Where the block stands: its index after the change, or for a removal the index it had
    // just before it went. A view patches its rows in event order with it. 0 for selections.
    std::size_t index = 0;
    friend bool operator==(const ChangeEvent&, const ChangeEvent&) = default;
};

// A request that no handler accepted.
class UnhandledRequestError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

class EditContext;

class EditCommand {
  public:
    virtual ~EditCommand() = default;
    virtual void execute(EditContext& context) = 0;
};
using CommandPtr = std::unique_ptr<EditCommand>;

// The units a replacement of a text block changed: both sides share their first `at` and last
// `tail` UTF-16 units; `removed` is what stood between them before, `inserted` after.
struct TextSplice {
    std::size_t at = 0;
    std::size_t tail = 0;
    std::u16string removed;
    std::u16string inserted;
};

// One block-level change of a transaction with the values on both sides, which is all undo,
// redo and a rollback need: history costs what the edit touched, not the size of the note.
struct BlockChange {
    enum class Kind { Inserted, Removed, Replaced };
    Kind kind = Kind::Replaced;
    std::size_t index = 0;  // where the block stood (after an insert, before a removal)
    BlockPtr before;        // null for an insert
    BlockPtr after;         // null for a removal
    // Set (replacements of long text blocks in the history only): `before` and `after` hold no
    // characters, and each side is rebuilt from the other (history_splice.h).
    std::shared_ptr<const TextSplice> splice;
};

// The insert records of a run of blocks, made before its edit and off the main thread (a paste
// of many lines): an insert of those very blocks takes them instead of making its own, so the
// edit's turn costs moves, not an id copy and a record per block. Indexes count from the run's
// first block.
struct PreparedInserts {
    std::vector<ChangeEvent> events;
    std::vector<BlockChange> changes;
    // Whether any of the blocks is a code block or a table (read on the thread that made them).
    bool anyCode = true;
    bool anyTable = true;
};
PreparedInserts prepareInserts(const std::vector<BlockPtr>& blocks);

// A long run of inserts among a transaction's events: events [firstEvent, firstEvent + count)
// insert, in order, blocks new to the document that stand at [index, index + count) once the
// transaction is done. A listener may take the run whole instead of looking at each of its
// blocks (a paste of 200 000 lines). `anyCode` / `anyTable`: false only when none of its
// blocks is one.
struct InsertedRun {
    std::size_t firstEvent = 0;
    std::size_t count = 0;
    std::size_t index = 0;
    bool anyCode = true;
    bool anyTable = true;
};

// Visits `events` in order, passing over the events of each run `skipRun` accepts; `visit`
// returns false to stop. Returns false when a visit stopped it.
template <class SkipRun, class Visit>
bool forEachEventOutsideRuns(const std::vector<ChangeEvent>& events,
                             std::span<const InsertedRun> runs, SkipRun skipRun, Visit visit) {
    auto run = runs.begin();
    for (std::size_t i = 0; i < events.size(); ++i) {
        while (run != runs.end() && run->firstEvent + run->count <= i) {
            ++run;
        }
        if (run != runs.end() && run->firstEvent == i && skipRun(*run)) {
            i += run->count - 1;
            continue;
        }
        if (!visit(events[i])) {
            return false;
        }
    }
    return true;
}

// What a command sees: the document and selection in effect inside the running batch.
class EditContext {
  public:
    EditContext(Document& document, std::optional<DocumentSelection>& selection,
                std::vector<ChangeEvent>& events, std::vector<BlockChange>* changes = nullptr,
                std::vector<InsertedRun>* runs = nullptr)
        : document_(document),
          selection_(selection),
          events_(events),
          changes_(changes),
          runs_(runs) {}

    Document& document() { return document_; }
    const std::optional<DocumentSelection>& selection() const { return selection_; }

    void run(EditCommand& command) { command.execute(*this); }
    void run(EditCommand&& command) { command.execute(*this); }

    void replaceNode(BlockPtr block);
    void insertNode(std::size_t index, BlockPtr block);
    // Inserts a run of blocks from an index in one move of the blocks after it: a paste of many
    // lines into a long note would otherwise move the note's tail once per line.
    // `prepared`: records made ahead for some of these blocks; block k takes entry `from + k`
    // when that entry is of this very block. `fresh`: no block's id is in the document (a
    // paste's), so a long run is told as one (`InsertedRun`).
    void insertNodes(std::size_t index, std::vector<BlockPtr> blocks,
                     PreparedInserts* prepared = nullptr, std::ptrdiff_t from = 0,
                     bool fresh = false);
    // Runs of this many inserts or more are told as runs.
    static constexpr std::size_t kLongRun = 1024;
    void removeNode(const std::string& nodeId);
    // Removes the block at an index (no lookup); a command removing many blocks goes from the
    // last to the first so each removal moves only what follows the range.
    void removeNodeAt(std::size_t index);
    void setSelection(std::optional<DocumentSelection> selection, std::string changeType,
                      std::string reason = "contentChange");
    void logChange(const std::string& nodeId);
    // The long runs of inserts logged so far (`InsertedRun`; their events are all inserts).
    std::span<const InsertedRun> insertedRuns() const {
        return runs_ != nullptr ? std::span<const InsertedRun>(*runs_)
                                : std::span<const InsertedRun>();
    }

  private:
    friend class Editor;  // closes the runs before the reactions (theirs would index elsewhere)
    void record(BlockChange change);
    // Takes the prepared records of a long run at the front of `blocks` as the transaction's
    // own; returns how many blocks they cover.
    std::size_t adoptPrepared(std::size_t index, const std::vector<BlockPtr>& blocks,
                              PreparedInserts& prepared, std::ptrdiff_t from);

    Document& document_;
    std::optional<DocumentSelection>& selection_;
    std::vector<ChangeEvent>& events_;
    std::vector<BlockChange>* changes_;
    std::vector<InsertedRun>* runs_;
    bool runsOpen_ = true;
};

class Editor;
using RequestHandler = std::function<CommandPtr(Editor&, const EditRequest&)>;
using ChangeListener = std::function<void(const std::vector<ChangeEvent>&)>;
// Runs after the commands of every transaction that changed content, inside it (its changes
// join the same undo step); gets the events so far.
using EditReaction = std::function<void(EditContext&, const std::vector<ChangeEvent>&)>;

class Editor {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Typing that follows the previous typing in the same block within this window joins its
    // undo step, unless it starts a new word.
    static constexpr std::chrono::milliseconds kTypingGroupWindow{100};
    // Oldest undo steps are dropped beyond this many, so a long session's memory stays bounded.
    static constexpr std::size_t kMaxHistory = 200;

    explicit Editor(Document document, std::optional<DocumentSelection> selection = std::nullopt);

    const Document& document() const { return document_; }
    const std::optional<DocumentSelection>& selection() const { return selection_; }

    // Handlers put in front of every handler already installed (the defaults come last).
    void prependHandlers(std::vector<RequestHandler> handlers);
    // The reactions in the order they run (the defaults of defaultEditReactions()).
    std::vector<EditReaction>& reactions() { return reactions_; }

    // Runs the requests as one transaction and one undo step. A request no handler takes
    // throws UnhandledRequestError; any throw leaves the document and selection as they were.
    void execute(const std::vector<RequestPtr>& requests);
    void execute(RequestPtr request) { execute(std::vector<RequestPtr>{std::move(request)}); }
    // The same, but joining the previous undo step when that step was run with the same
    // non-empty burst key less than kEditBurstWindow ago and nothing was undone since: an
    // edit that writes a whole block per keystroke (a table cell) undoes in one step per burst.
    void executeInBurst(const std::vector<RequestPtr>& requests, const std::string& burstKey);
    static constexpr std::chrono::milliseconds kEditBurstWindow{1000};
    // The same, but outside the undo history and without reactions (remote changes, AI edits
    // are taken as they come): undo steps recorded before still apply to the blocks they name.
    void executeOutsideHistory(const std::vector<RequestPtr>& requests);
    // Swaps the whole document (loading a note): listeners hear every block go and come; the
    // history is cleared.
    void replaceDocument(Document document,
                         std::optional<DocumentSelection> selection = std::nullopt);

    int addListener(ChangeListener listener);
    void removeListener(int id);
    // While listeners are told a transaction's events: its long runs of inserts, in event order
    // (empty otherwise). Every event of a run is in the events too.
    std::span<const InsertedRun> insertedRuns() const {
        return notifiedRuns_ != nullptr ? std::span<const InsertedRun>(*notifiedRuns_)
                                        : std::span<const InsertedRun>();
    }

    // The styles the next typed text gets. A caret placed by the user takes those of the
    // character before it (links excepted); toggling notifies listeners with a selection event
    // of change type "typingStyle".
    const std::vector<Attribution>& typingAttributions() const { return typingAttributions_; }
    void toggleTypingAttribution(const Attribution& attribution);

    bool canUndo() const { return undoIndex_ > 0; }
    bool canRedo() const { return undoIndex_ < history_.size(); }
    void undo();
    void redo();
    void clearHistory();
    // Hands out the document and the undo history, leaving an empty document, no selection and
    // no history: for an owner that frees a long note's blocks off the main thread as it goes.
    std::shared_ptr<void> takeContents();
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Undo steps held, and the block changes they record (for tests and measurements).
    std::size_t historySize() const { return history_.size(); }
    std::size_t historyChangeCount() const;

  private:
    struct HistoryEntry {
        std::vector<BlockChange> changes;
        std::optional<DocumentSelection> selectionBefore;
        std::optional<DocumentSelection> selectionAfter;
        std::chrono::steady_clock::time_point at;
        std::string typingNode;  // set when the transaction was plain typing in one block
        char16_t lastTyped = 0;  // last character typed, for word grouping
        std::string burstKey;    // set by executeInBurst
    };
    struct Transaction {
        std::vector<ChangeEvent> events;
        std::vector<BlockChange> changes;
        std::vector<InsertedRun> runs;
        std::string typingNode;
        DocumentPosition typingStart;  // where the first insert went
        char16_t lastTyped = 0;
        bool typingBoundary = false;
    };
    Transaction run(const std::vector<RequestPtr>& requests, bool react);
    void record(Transaction& t, const std::optional<DocumentSelection>& selectionBefore,
                const std::string& burstKey = {});
    void notify(const std::vector<ChangeEvent>& events,
                const std::vector<InsertedRun>* runs = nullptr);
    // Tells a transaction's events, then lets them go: a long paste's (one string per line)
    // are freed on a thread of their own.
    void notifyAndRelease(Transaction& t);
    void applyHistory(const HistoryEntry& entry, bool forward);
    // Makes the history's splices of the blocks a change outside it touched whole again: they
    // could no longer be rebuilt from the document's blocks.
    void expandSplicesOf(const std::vector<BlockChange>& outside);
    void updateTypingStyle(const std::vector<ChangeEvent>& events, bool moved,
                           const std::vector<InsertedRun>& runs = {});

    Document document_;
    std::optional<DocumentSelection> selection_;
    std::vector<RequestHandler> handlers_;
    std::vector<EditReaction> reactions_;
    std::vector<std::pair<int, ChangeListener>> listeners_;
    int nextListener_ = 1;
    std::deque<HistoryEntry> history_;  // oldest steps leave from the front
    std::size_t undoIndex_ = 0;
    bool typingBroken_ = true;  // a user selection change ends the running typing group
    std::vector<Attribution> typingAttributions_;
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    const std::vector<InsertedRun>* notifiedRuns_ = nullptr;
    std::uint64_t notifications_ = 0;
    std::jthread releaser_;  // last: joined before the rest goes
};

// Applies one change forwards (or backwards), finding the block by its recorded index when it
// is still there and by id otherwise; a change whose block is gone is skipped. Logs the event.
void applyBlockChange(Document& document, const BlockChange& change, bool forward,
                      std::vector<ChangeEvent>* events);

// --- the standard requests ---

struct InsertTextRequest : EditRequest {
    DocumentPosition position;
    std::string text;
    std::vector<Attribution> attributions;
};
struct InsertPlainTextAtCaretRequest : EditRequest {
    std::string text;
};
// The toolkit's paste of clipboard text at a position.
struct PasteRequest : EditRequest {
    std::string text;
    DocumentPosition position;
};
struct DeleteSelectionRequest : EditRequest {};
struct ChangeSelectionRequest : EditRequest {
    std::optional<DocumentSelection> selection;
    std::string changeType = "placeCaret";
    std::string reason = "userInteraction";
};
struct InsertNodeRequest : EditRequest {
    std::size_t index = 0;
    BlockPtr block;
};
struct ReplaceNodeRequest : EditRequest {
    BlockPtr block;  // replaces the block with the same id
};
struct DeleteNodeRequest : EditRequest {
    std::string nodeId;
};
struct ConvertTaskToParagraphRequest : EditRequest {
    std::string nodeId;
};
struct ChangeTaskCompletionRequest : EditRequest {
    std::string nodeId;
    bool completed = false;
};
struct InsertPlaceholderAtCaretRequest : EditRequest {
    InlinePlaceholder placeholder;
};
struct AddAttributionsRequest : EditRequest {
    DocumentSelection range;
    std::vector<Attribution> attributions;
};

// --- the standard commands, usable from the program's own commands ---

class InsertTextCommand : public EditCommand {
  public:
    InsertTextCommand(DocumentPosition position, AttributedText text)
        : position_(std::move(position)), text_(std::move(text)) {}
    void execute(EditContext& context) override;

  private:
    DocumentPosition position_;
    AttributedText text_;
};

// Deletes [start, end) in document order; merges the two ends when both are text blocks.
// Blocks marked not deletable stay. `collapsedPosition()` is where a caret belongs afterwards.
class DeleteContentCommand : public EditCommand {
  public:
    DeleteContentCommand(DocumentPosition start, DocumentPosition end)
        : start_(std::move(start)), end_(std::move(end)) {}
    void execute(EditContext& context) override;
    const std::optional<DocumentPosition>& collapsedPosition() const { return result_; }

  private:
    DocumentPosition start_;
    DocumentPosition end_;
    std::optional<DocumentPosition> result_;
};

class DeleteSelectionCommand : public EditCommand {
  public:
    void execute(EditContext& context) override;
    const std::optional<DocumentPosition>& collapsedPosition() const { return result_; }

  private:
    std::optional<DocumentPosition> result_;
};

// Inserts a document's blocks at a text position, joining the first and last pasted text
// blocks with the text around it. Pasted ids that clash with the note's or with each other are
// renewed, unless the caller made every block itself just now (`freshIds`).
class PasteStructuredContentCommand : public EditCommand {
  public:
    // `prepared`: insert records of the content's blocks in order (`prepareInserts`).
    PasteStructuredContentCommand(Document content, DocumentPosition position,
                                  bool freshIds = false, PreparedInserts* prepared = nullptr)
        : content_(std::move(content)),
          position_(std::move(position)),
          freshIds_(freshIds),
          prepared_(prepared) {}
    void execute(EditContext& context) override;

  private:
    Document content_;
    DocumentPosition position_;
    bool freshIds_;
    PreparedInserts* prepared_;
};

class ConvertTaskToParagraphCommand : public EditCommand {
  public:
    explicit ConvertTaskToParagraphCommand(std::string nodeId) : nodeId_(std::move(nodeId)) {}
    void execute(EditContext& context) override;

  private:
    std::string nodeId_;
};

// The handlers of the standard requests, in the order the editor tries them.
std::vector<RequestHandler> defaultRequestHandlers();
// The reactions every editor starts with: typed markdown block shortcuts at the start of a
// paragraph, links typed with a scheme, and the sub-task indent repair.
std::vector<EditReaction> defaultEditReactions();

}  // namespace kestrova::thought_editor
