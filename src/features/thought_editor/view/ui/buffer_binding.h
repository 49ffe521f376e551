// Keeps a GtkTextBuffer equal to the editor's document: each block is one buffer line, or a few
// consecutive lines ("display segments") for a paragraph longer than `kSegmentChars`. A change
// notification patches only the blocks it names (the changed stretch of text and that line's
// tags), inserts and removes whole lines, and never rebuilds the buffer per keystroke. The
// binding is the only writer of the buffer; `applying()` tells the input side that a buffer
// change is the binding's own.
#pragma once

#include <gtkmm/textview.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/editor.h"
#include "features/thought_editor/view/ui/editor_tag_table.h"
#include "features/thought_editor/view/ui/embed_factory.h"

namespace kestrova::thought_editor::view {

class BufferBinding {
  public:
    BufferBinding(Gtk::TextView& view, EditorTagTable& tags, EmbedFactory& embeds);

    ~BufferBinding();
    BufferBinding(const BufferBinding&) = delete;
    BufferBinding& operator=(const BufferBinding&) = delete;

    // Renders a whole document (a load or a swap; not an edit). A very long one shows its top at
    // once and the rest in slices on idle: `loading()` until then, and `loaded` is told. A paste
    // of a long run of lines fills in the same way (`apply`).
    void load(const Document& document);
    bool loading() const { return !pending_.empty(); }
    // Whether a sliced load or paste has yet to show the block.
    bool pendingHolds(const std::string& nodeId) const;
    // The last line a sliced paste has shown so far, while one fills.
    std::optional<int> pasteFrontier() const;
    // Renders at once what a sliced load or paste has left (an edit names lines of the whole
    // document).
    void finishLoading();
    void onLoaded(std::function<void()> loaded) { loaded_ = std::move(loaded); }
    // Applies one transaction's events; `document` is the editor's document after it. `runs`:
    // the long runs of inserts among them (`Editor::insertedRuns()`).
    void apply(const Document& document, const std::vector<ChangeEvent>& events,
               std::span<const InsertedRun> runs = {});
    // Blocks an edit is about to insert, held ahead on another thread (a paste read there): the
    // next `apply` takes them for a long run of those very blocks rather than copy the document's
    // (200 000 block pointers: 5-9 ms of the paste's turn). `dropOffered` after the edit.
    void offerBlocks(std::vector<BlockPtr> blocks) { offered_ = std::move(blocks); }
    void dropOffered() { offered_.clear(); }
    // Re-tags every line (after a style change), or one. `plainLinesToo` false: lines of plain
    // text outside code are left as they are, their tags' looks having changed in place (a theme
    // change over 200 000 lines would otherwise re-walk the buffer's tags for minutes).
    void retagAll(bool plainLinesToo = true);
    void retagLine(int line) {
        Applying applying(*this);
        retag(line);
    }

    // Colours a code block's text after its tags were set (the view's highlighter).
    using SyntaxColours = std::function<void(const Block& block, const Gtk::TextIter& textStart)>;
    void setSyntaxColours(SyntaxColours colours) { syntaxColours_ = std::move(colours); }

    bool applying() const { return applying_ > 0; }
    // Buffer lines; a block shown as display segments holds several.
    std::size_t size() const { return lineIds_.size(); }
    std::size_t blockCount() const { return lineIds_.size() - joinLines_; }
    const std::string& idAtLine(int line) const { return lineIds_.at(line); }
    // Whether the buffer line is a later display segment of the block on the line before.
    bool continuesBlock(int line) const {
        return line > 0 && line < static_cast<int>(lineIds_.size()) &&
               lineIds_[static_cast<std::size_t>(line)] ==
                   lineIds_[static_cast<std::size_t>(line - 1)];
    }
    // The buffer lines a block's segments take (1 for most blocks).
    int linesOf(const std::string& nodeId) const;
    // Later segments of a long paragraph that a load or paste just put in wait hidden and are
    // shown a few per turn of the main loop (GTK lays out every new line in one go).
    bool revealing() const { return !held_.empty(); }
    // Shows every held segment at once.
    void revealAll();
    // Characters in held segments, and a shown first segment of a block that has some (its
    // buffer line and characters), to guess the height the held ones will take.
    std::size_t heldChars() const;
    std::optional<std::pair<int, std::size_t>> heldSample() const;
    std::optional<int> lineOf(const std::string& nodeId,
                              std::optional<std::size_t> hint = {}) const;
    const BlockPtr& renderedAtLine(int line) const;
    // The widget shown for a non-text block, or null.
    Gtk::Widget* embedOf(const std::string& nodeId) const {
        auto it = entries_.find(nodeId);
        return it == entries_.end() ? nullptr : it->second.embed;
    }

    // Task check boxes of long runs of lines (a long note's load, a paste of many lines) are
    // made only when their lines come near the shown part: every anchored child costs GTK a
    // layout pass of its line on each re-allocation of the view. The line keeps its anchor
    // meanwhile, so the buffer's text is the same.
    bool widgetsDue() const { return !deferredPrefixes_.empty(); }
    bool widgetsDueBetween(int firstLine, int lastLine) const;
    // Makes the check boxes still due on lines [firstLine, lastLine].
    void attachWidgetsBetween(int firstLine, int lastLine);

    // The model position of a buffer position, and back.
    std::optional<DocumentPosition> positionAt(const Gtk::TextIter& iter) const;
    // `hint`: the block's index in the document, when the caller knows it.
    std::optional<Gtk::TextIter> iterAt(const DocumentPosition& position,
                                        std::optional<std::size_t> hint = {}) const;
    // [start, end) of a line's characters, the line break excluded.
    std::pair<Gtk::TextIter, Gtk::TextIter> lineRange(int line) const;

  private:
    struct Entry {
        BlockPtr rendered;
        Gtk::Widget* prefix = nullptr;  // a task's check box (owned by the view)
        Gtk::Widget* embed = nullptr;   // the widget of a non-text block (owned by the view)
        // The block's characters (prefix excluded) where its later display segments begin.
        std::vector<std::size_t> joins;
        // Per segment, while any waits hidden: 1 if it does.
        std::vector<char> held;
    };
    // Code and styled runs take tags named by their look; plain lines' tags change in place.
    static bool styledLook(const Block& block);
    // Sets what an entry shows, noting whether any shown block has ever had a styled look.
    void render(Entry& entry, const BlockPtr& block);
    class Applying {
      public:
        explicit Applying(BufferBinding& b) : b_(b) { ++b_.applying_; }
        ~Applying() { --b_.applying_; }
        Applying(const Applying&) = delete;
        Applying& operator=(const Applying&) = delete;

      private:
        BufferBinding& b_;
    };

    // Puts `blocks` on new lines from `line` on (lines at and after it move down). Lines past
    // the first `eagerWidgets` of the run get their check boxes later (above).
    void insertLines(int line, std::span<const BlockPtr> blocks,
                     std::size_t eagerWidgets = kEagerWidgets);
    // What follows insertLines' buffer insert: ids, anchors, widgets, tags, holds. The text of
    // `blocks` stands from `line` on (block i from starts[i]); `count` lines were there before.
    void registerLines(int line, int count, std::span<const BlockPtr> blocks,
                       const std::vector<std::vector<std::size_t>>& joins,
                       const std::vector<int>& starts, std::size_t eagerWidgets);
    // A paragraph far longer than a slice is loaded in pieces of `kPieceChars`, hidden until the
    // last is in: its one buffer insert took longer than a frame budget (5 MB: 160 ms).
    static bool loadsInPieces(const Block& block);
    // Inserts the next piece of the due block (`all`: every piece left); true once it is in.
    // Until then the lines its pieces made stand for it, so the lines below keep their blocks.
    bool loadPiece(bool all);
    static constexpr std::size_t kPieceChars = 256 * 1024;
    // An edit that makes a paragraph longer by this much (a pasted token) puts it in by pieces
    // too; a shorter stretch goes in at once with the caret's segment shown.
    static constexpr std::size_t kPiecedEditChars = 4 * kPieceChars;
    // Buffer lines a block going in by pieces stands on so far.
    std::size_t pieceLines() const { return pieces_ ? pieces_->lines : 0; }
    // Removes the lines of the block whose first line is `line`.
    void removeLine(int line);
    void patchLine(int line, const BlockPtr& block);
    // A same-shaped text change of a block that is, or becomes, longer than one segment: only
    // the segments the change touches are written, re-split and tagged again.
    void patchSegments(int line, Entry& entry, const BlockPtr& block, const std::u32string& before,
                       const std::u32string& after);
    // Inserts chars[from, to) with a line break before each of `joins` inside it.
    void insertChars(Gtk::TextIter& at, const Block& block, std::size_t fromChar,
                     std::u32string_view chars);
    void insertSegmented(Gtk::TextIter& at, const Block& block, std::u32string_view chars,
                         std::size_t from, std::size_t to, std::span<const std::size_t> joins);
    // Re-tags the block on `line` (any of its lines), or its segments [first, last] only.
    // `fresh`: the characters were just inserted and carry no tags yet.
    void retag(int line, bool fresh = false);
    void retagSegments(int firstLine, const Entry& entry, std::size_t first, std::size_t last,
                       bool fresh);
    int firstLineOf(int line) const;
    // Where a block index of `document` starts in the buffer (its predecessor is shown).
    int lineForIndex(const Document& document, std::size_t index) const;
    // Hides segments (first, last) of the block on `firstLine`, exclusive, when there are any.
    void holdBetween(int firstLine, Entry& entry, std::size_t first, std::size_t last);
    bool revealSome();
    Gtk::TextIter lineEndWithBreak(int line) const;
    // Characters per slice of a long load: about what GTK lays out well inside a frame budget.
    static constexpr std::size_t kSliceChars = 24 * 1024;
    // The first slice of a sliced load: a couple of screens, so the first frame of a long note
    // lays out little more than it shows.
    static constexpr std::size_t kFirstSliceChars = 8 * 1024;
    // A run of at most this many lines gets its widgets at once (typing, a short paste, the top
    // of a load); about two screens of lines.
    static constexpr std::size_t kEagerWidgets = 96;
    Gtk::Widget* anchorWidget(int line, int offset, Gtk::Widget* widget);
    // An inline formula's chip at `anchor` stands on its own baseline, not on its box's bottom.
    void dropFormula(GtkTextChildAnchor* anchor, Gtk::Widget& chip);
    static std::size_t sliceEnd(const std::vector<BlockPtr>& blocks, std::size_t from,
                                std::size_t limit = kSliceChars);
    bool loadSlice();
    int slicePriority() const;
    void connectSlicer();
    // Starts filling `blocks` in slices from `line` on; the first slice goes in at once unless
    // `firstNow` is false (it then waits for the next turn too).
    void startSlices(int line, std::vector<BlockPtr> blocks, bool firstNow = true);
    // The offered blocks as the run of `count` blocks of `document` from `index`, or none.
    std::vector<BlockPtr> takeOffered(const Document& document, std::size_t index,
                                      std::size_t count);
    // Puts a consecutive run of new blocks in at `line`: a long one in slices.
    void insertRun(int line, std::vector<BlockPtr> run, bool mayFillInSlices);

    Gtk::TextView& view_;
    Glib::RefPtr<Gtk::TextBuffer> buffer_;
    EditorTagTable& tags_;
    EmbedFactory& embeds_;
    std::vector<std::string> lineIds_;  // per buffer line: a segmented block's id repeats
    std::size_t joinLines_ = 0;         // buffer lines beyond one per block
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_set<std::string> deferredPrefixes_;  // ids of task lines without their box
    SyntaxColours syntaxColours_;
    // Since the last load: set once any block shown is styledLook, never cleared by an edit.
    bool styledShown_ = false;
    int applying_ = 0;
    // A sliced load's or paste's blocks; those from pendingFrom_ are due, and go in from line
    // pendingLine_ on (the end of the buffer for a load, the paste's place for a paste).
    std::vector<BlockPtr> pending_;
    std::size_t pendingFrom_ = 0;
    int pendingLine_ = 0;
    bool pendingPaste_ = false;
    sigc::connection slicer_;
    int slicerPriority_ = 0;
    struct PieceLoad {
        std::u32string chars;
        std::vector<std::size_t> joins;
        std::size_t done = 0;             // characters in the buffer
        int line = 0;                     // where the block's first line is
        std::size_t lines = 0;            // buffer lines its pieces made so far
        Glib::RefPtr<Gtk::TextMark> end;  // the end of what is in
    };
    std::optional<PieceLoad> pieces_;
    std::vector<BlockPtr> offered_;
    std::unordered_set<std::string> held_;  // blocks with segments waiting hidden
    sigc::connection revealer_;
    std::function<void()> loaded_;
};

}  // namespace kestrova::thought_editor::view
