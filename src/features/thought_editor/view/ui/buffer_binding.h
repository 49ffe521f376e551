// Keeps a GtkTextBuffer equal to the editor's document: block i is buffer line i. A change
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
    // Applies one transaction's events; `document` is the editor's document after it.
    void apply(const Document& document, const std::vector<ChangeEvent>& events);
    // Re-tags every line (after a style change), or one.
    void retagAll();
    void retagLine(int line) {
        Applying applying(*this);
        retag(line);
    }

    // Colours a code block's text after its tags were set (the view's highlighter).
    using SyntaxColours = std::function<void(const Block& block, const Gtk::TextIter& textStart)>;
    void setSyntaxColours(SyntaxColours colours) { syntaxColours_ = std::move(colours); }

    bool applying() const { return applying_ > 0; }
    std::size_t size() const { return lineIds_.size(); }
    const std::string& idAtLine(int line) const { return lineIds_.at(line); }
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
    };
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
    // the first `eagerWidgets` of a long run get their check boxes later (above).
    void insertLines(int line, std::span<const BlockPtr> blocks,
                     std::size_t eagerWidgets = kEagerWidgets);
    void removeLine(int line);
    void patchLine(int line, const BlockPtr& block);
    // Fills the (empty) line with the block's characters, anchors and tags.
    void renderInto(int line, const BlockPtr& block);
    void insertChars(Gtk::TextIter& at, const Block& block, std::size_t fromChar,
                     std::u32string_view chars);
    // `fresh`: the line's characters were just inserted and carry no tags yet.
    void retag(int line, bool fresh = false);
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
    static std::size_t sliceEnd(const std::vector<BlockPtr>& blocks, std::size_t from,
                                std::size_t limit = kSliceChars);
    bool loadSlice();
    // Starts filling `blocks` in slices from `line` on; the first slice goes in at once.
    void startSlices(int line, std::vector<BlockPtr> blocks);
    // Puts a consecutive run of new blocks in at `line`: a long one in slices.
    void insertRun(int line, std::vector<BlockPtr> run, bool mayFillInSlices);

    Gtk::TextView& view_;
    Glib::RefPtr<Gtk::TextBuffer> buffer_;
    EditorTagTable& tags_;
    EmbedFactory& embeds_;
    std::vector<std::string> lineIds_;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_set<std::string> deferredPrefixes_;  // ids of task lines without their box
    SyntaxColours syntaxColours_;
    int applying_ = 0;
    // A sliced load's or paste's blocks; those from pendingFrom_ are due, and go in from line
    // pendingLine_ on (the end of the buffer for a load, the paste's place for a paste).
    std::vector<BlockPtr> pending_;
    std::size_t pendingFrom_ = 0;
    int pendingLine_ = 0;
    bool pendingPaste_ = false;
    sigc::connection slicer_;
    std::function<void()> loaded_;
};

}  // namespace kestrova::thought_editor::view
