#include "features/thought_editor/view/ui/buffer_binding.h"

#include <algorithm>
#include <string_view>

#include "core/platform/memory_release.h"
#include "features/thought_editor/view/block_text.h"
#include "features/thought_editor/view/ui/embed_widgets.h"

namespace kestrova::thought_editor::view {

BufferBinding::BufferBinding(Gtk::TextView& view, EditorTagTable& tags, EmbedFactory& embeds)
    : view_(view), buffer_(view.get_buffer()), tags_(tags), embeds_(embeds) {}

std::optional<int> BufferBinding::lineOf(const std::string& nodeId,
                                         std::optional<std::size_t> hint) const {
    // A block index is its line but for the extra lines of segmented blocks above it.
    if (hint && *hint < lineIds_.size()) {
        const std::size_t end = std::min(lineIds_.size(), *hint + joinLines_ + 1);
        for (std::size_t line = *hint; line < end; ++line) {
            if (lineIds_[line] == nodeId) {
                return firstLineOf(static_cast<int>(line));
            }
        }
    }
    auto it = std::find(lineIds_.begin(), lineIds_.end(), nodeId);
    if (it == lineIds_.end()) {
        return std::nullopt;
    }
    return static_cast<int>(it - lineIds_.begin());
}

int BufferBinding::firstLineOf(int line) const {
    while (continuesBlock(line)) {
        --line;
    }
    return line;
}

int BufferBinding::linesOf(const std::string& nodeId) const {
    auto it = entries_.find(nodeId);
    return it == entries_.end() ? 1 : static_cast<int>(it->second.joins.size()) + 1;
}

int BufferBinding::lineForIndex(const Document& document, std::size_t index) const {
    const int fallback = static_cast<int>(std::min(index, lineIds_.size()));
    if (joinLines_ == 0 || index == 0 || index > document.size()) {
        return fallback;
    }
    const std::string& before = document.at(index - 1)->id;
    if (auto line = lineOf(before, index - 1)) {
        return *line + linesOf(before);
    }
    return fallback;
}

const BlockPtr& BufferBinding::renderedAtLine(int line) const {
    return entries_.at(lineIds_.at(line)).rendered;
}

std::pair<Gtk::TextIter, Gtk::TextIter> BufferBinding::lineRange(int line) const {
    auto start = buffer_->get_iter_at_line(line);
    auto end = start;
    if (!end.ends_line()) {
        end.forward_to_line_end();
    }
    return {start, end};
}

Gtk::TextIter BufferBinding::lineEndWithBreak(int line) const {
    if (line + 1 < buffer_->get_line_count()) {
        return buffer_->get_iter_at_line(line + 1);
    }
    return buffer_->end();
}

void BufferBinding::retag(int line, bool fresh) {
    const int first = firstLineOf(line);
    const Entry& entry = entries_.at(lineIds_.at(first));
    retagSegments(first, entry, 0, entry.joins.size(), fresh);
}

void BufferBinding::retagSegments(int firstLine, const Entry& entry, std::size_t first,
                                  std::size_t last, bool fresh) {
    const Block& block = *entry.rendered;
    const std::size_t prefix = block.isTextBlock() ? prefixLength(block) : 0;
    const auto blockStart = buffer_->get_iter_at_line(firstLine);
    const auto start = first == 0 ? blockStart : buffer_->get_iter_at_line(firstLine + first);
    SegmentedStretch stretch;
    stretch.joins = entry.joins;
    stretch.from = first == 0 ? 0 : entry.joins[first - 1];
    if (last < entry.joins.size()) {
        stretch.to = entry.joins[last];
    }
    stretch.textStart = blockStart.get_offset() + static_cast<int>(prefix);
    tags_.tagLine(block, start, lineEndWithBreak(firstLine + static_cast<int>(last)),
                  first == 0 ? prefix : 0, fresh, stretch);
    tags_.markJoins(firstLine, entry.joins.size(), first, last);
    if (block.isCodeBlock() && syntaxColours_) {
        syntaxColours_(block, blockStart);
    }
    // The re-tag took the hold off segments still waiting.
    for (std::size_t s = first; !fresh && s <= last && s < entry.held.size(); ++s) {
        if (entry.held[s] != 0) {
            buffer_->apply_tag(tags_.holdTag(), buffer_->get_iter_at_line(firstLine + int(s)),
                               buffer_->get_iter_at_line(firstLine + int(s) + 1));
        }
    }
}

bool BufferBinding::styledLook(const Block& block) {
    return block.isCodeBlock() || !block.text.spans.empty();
}

void BufferBinding::render(Entry& entry, const BlockPtr& block) {
    entry.rendered = block;
    styledShown_ = styledShown_ || styledLook(*block);
}

void BufferBinding::retagAll(bool plainLinesToo) {
    // Known without visiting 200 000 blocks, which alone took a theme change's turn past 100 ms.
    if (!plainLinesToo && !styledShown_) {
        return;
    }
    Applying applying(*this);
    for (int line = 0; line < static_cast<int>(lineIds_.size()); ++line) {
        if (continuesBlock(line)) {
            continue;
        }
        if (!plainLinesToo &&
            !styledLook(*entries_.at(lineIds_[static_cast<std::size_t>(line)]).rendered)) {
            continue;
        }
        retag(line);
    }
}

void BufferBinding::insertChars(Gtk::TextIter& at, const Block& block, std::size_t fromChar,
                                std::u32string_view chars) {
    std::size_t runStart = 0;
    auto flush = [&](std::size_t end) {
        if (end > runStart) {
            at = buffer_->insert(at, toUtf8(chars.substr(runStart, end - runStart)));
        }
    };
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] != kAnchorChar) {
            continue;
        }
        flush(i);
        runStart = i + 1;
        const std::size_t offset = charsToUtf16(block.text.text, fromChar + i);
        GtkTextChildAnchor* anchor =
            gtk_text_buffer_create_child_anchor(buffer_->gobj(), at.gobj());
        if (Gtk::Widget* chip = embeds_.createPlaceholder(block, offset)) {
            chip->show_all();
            gtk_text_view_add_child_at_anchor(view_.gobj(), chip->gobj(), anchor);
            dropFormula(anchor, *chip);
        }
    }
    flush(chars.size());
}

void BufferBinding::insertSegmented(Gtk::TextIter& at, const Block& block,
                                    std::u32string_view chars, std::size_t from, std::size_t to,
                                    std::span<const std::size_t> joins) {
    const auto stretch = chars.substr(from, to - from);
    if (stretch.find(kAnchorChar) == std::u32string_view::npos) {
        // No anchors: one insert for all of it, as a load inserts (one per segment cost a 5 MB
        // paste over a thousand buffer inserts).
        std::u32string text;
        text.reserve(stretch.size() + joins.size());
        auto join = std::upper_bound(joins.begin(), joins.end(), from);
        for (std::size_t c = from; c < to; ++c) {
            if (join != joins.end() && *join == c) {
                text.push_back(U'\n');
                ++join;
            }
            text.push_back(chars[c]);
        }
        at = buffer_->insert(at, toUtf8(text));
        return;
    }
    std::size_t pos = from;
    for (const std::size_t join : joins) {
        if (join <= from) {
            continue;
        }
        if (join >= to) {
            break;
        }
        insertChars(at, block, pos, chars.substr(pos, join - pos));
        at = buffer_->insert(at, "\n");
        pos = join;
    }
    insertChars(at, block, pos, chars.substr(pos, to - pos));
}

void BufferBinding::removeLine(int line) {
    const int count = static_cast<int>(lineIds_.size());
    const std::string id = lineIds_[static_cast<std::size_t>(line)];
    const int span = linesOf(id);
    entries_.erase(id);
    deferredPrefixes_.erase(id);
    held_.erase(id);
    lineIds_.erase(lineIds_.begin() + line, lineIds_.begin() + line + span);
    joinLines_ -= static_cast<std::size_t>(span - 1);
    if (span == count) {
        buffer_->set_text("");
    } else if (line + span < count) {
        buffer_->erase(buffer_->get_iter_at_line(line), buffer_->get_iter_at_line(line + span));
    } else {
        buffer_->erase(lineRange(line - 1).second, buffer_->end());
    }
}

void BufferBinding::patchLine(int line, const BlockPtr& block) {
    Entry& entry = entries_.at(block->id);
    const BlockPtr old = entry.rendered;
    if (old == block) {
        return;
    }
    // An interactive embed (a table being edited) follows its block in place, so its focus and
    // editing state survive the edit it made itself.
    if (!old->isTextBlock() && entry.embed != nullptr && old->kind == block->kind &&
        embeds_.updateBlockWidget(*entry.embed, block)) {
        render(entry, block);
        return;
    }
    const bool sameShape = old->isTextBlock() && block->isTextBlock() &&
                           prefixLength(*old) == prefixLength(*block) &&
                           old->text.placeholders == block->text.placeholders &&
                           (entry.joins.empty() || !block->isCodeBlock());
    if (!sameShape) {
        removeLine(line);
        insertLines(line, std::span<const BlockPtr>(&block, 1));
        return;
    }
    // A long pasted token: its one buffer insert held the turn (5 MB: over 100 ms), so the block
    // goes in again by hidden pieces, as a long load does, and the caret waits before it. Its
    // first piece (with the conversion and split of the whole text, 40 ms at 5 MB) waits for
    // the next turn, away from the edit's own.
    if (pending_.empty() && loadsInPieces(*block) &&
        block->text.text.size() >= old->text.text.size() + kPiecedEditChars) {
        removeLine(line);
        pendingPaste_ = true;
        startSlices(line, {block}, false);
        return;
    }
    const auto before = bufferChars(old->text);
    const auto after = bufferChars(block->text);
    if (!entry.joins.empty() || (after.size() > kSegmentChars && !block->isCodeBlock())) {
        patchSegments(line, entry, block, before, after);
        return;
    }
    const auto patch = diffChars(before, after);
    if (!patch.empty()) {
        const int base = buffer_->get_iter_at_line(line).get_offset() +
                         static_cast<int>(prefixLength(*block) + patch.start);
        auto at = buffer_->get_iter_at_offset(base);
        if (patch.removed > 0) {
            at = buffer_->erase(
                at, buffer_->get_iter_at_offset(base + static_cast<int>(patch.removed)));
        }
        insertChars(at, *block, patch.start, patch.inserted);
    }
    render(entry, block);
    if (entry.prefix != nullptr) {
        embeds_.updateTaskPrefix(*entry.prefix, *block);
    }
    retag(line);
}

BufferBinding::~BufferBinding() {
    slicer_.disconnect();
    revealer_.disconnect();
    // A long note's line ids and entries (a shared hold on every block) are plain data.
    struct Lines {
        std::vector<std::string> ids;
        std::unordered_map<std::string, Entry> entries;
        std::vector<BlockPtr> pending;
        std::vector<BlockPtr> offered;
        std::unordered_set<std::string> deferredPrefixes;
        std::unordered_set<std::string> held;
    };
    freeOnWorker(Lines{std::move(lineIds_), std::move(entries_), std::move(pending_),
                       std::move(offered_), std::move(deferredPrefixes_), std::move(held_)});
}

void BufferBinding::load(const Document& document) {
    slicer_.disconnect();
    revealer_.disconnect();
    pending_.clear();
    pendingFrom_ = 0;
    pendingPaste_ = false;
    if (pieces_) {
        buffer_->delete_mark(pieces_->end);
        pieces_.reset();
    }
    {
        Applying applying(*this);
        buffer_->set_text("");
        lineIds_.clear();
        joinLines_ = 0;
        entries_.clear();
        styledShown_ = false;
        deferredPrefixes_.clear();
        held_.clear();
    }
    const auto& blocks = document.blocks();
    const std::size_t first = sliceEnd(blocks, 0);
    if (first == blocks.size() && (blocks.empty() || !loadsInPieces(*blocks.front()))) {
        Applying applying(*this);
        insertLines(0, blocks);
        return;
    }
    // A very long note: the top at once, the rest in slices between frames, so no single turn
    // of the main loop lays out megabytes of text and the window keeps answering and closing.
    startSlices(0, blocks);
}

void BufferBinding::startSlices(int line, std::vector<BlockPtr> blocks, bool firstNow) {
    pending_ = std::move(blocks);
    pendingFrom_ = 0;
    pendingLine_ = line;
    if (!firstNow || loadSlice()) {
        connectSlicer();
    }
}

int BufferBinding::slicePriority() const {
    // A view that scrolls itself lays out a screen of lines at once and the rest in GTK's layout
    // idle. Below that idle each slice would wait until GTK laid out every line of the one before,
    // a frame for every screen of them: the slices go ahead of it, back to back (frames and input
    // still come between them), and GTK lays the lines out after. A view laid out at its full
    // height in an outer scroller lays out each slice in its allocation: there the slices wait
    // for the frame, or each would make GTK lay out the whole note again.
    auto* widget = GTK_WIDGET(view_.gobj());
    GtkWidget* scroller = gtk_widget_get_ancestor(widget, GTK_TYPE_SCROLLED_WINDOW);
    const bool scrollsItself =
        scroller != nullptr && gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller)) ==
                                   gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(widget));
    return scrollsItself ? GTK_TEXT_VIEW_PRIORITY_VALIDATE - 1 : Glib::PRIORITY_DEFAULT_IDLE;
}

void BufferBinding::connectSlicer() {
    slicerPriority_ = slicePriority();
    slicer_ = Glib::signal_idle().connect([this] { return loadSlice(); }, slicerPriority_);
}

std::size_t BufferBinding::sliceEnd(const std::vector<BlockPtr>& blocks, std::size_t from,
                                    std::size_t limit) {
    std::size_t chars = 0;
    std::size_t end = from;
    while (end < blocks.size() && (end == from || chars < limit)) {
        if (end > from && loadsInPieces(*blocks[end])) {
            break;  // a turn of its own
        }
        chars += blocks[end]->text.text.size() + 1;
        ++end;
    }
    return end;
}

bool BufferBinding::loadSlice() {
    // The paste's place moves down by the buffer lines that went in, which a segmented block
    // makes more than its blocks.
    const std::size_t lines = lineIds_.size() - pieceLines();
    if (pieces_ || loadsInPieces(*pending_[pendingFrom_])) {
        // One piece a turn, inside the note too: the lines the pieces made stand for the block.
        if (!loadPiece(false)) {
            return true;
        }
        pendingLine_ += static_cast<int>(lineIds_.size() - lines);
        ++pendingFrom_;
    } else {
        const std::size_t end =
            sliceEnd(pending_, pendingFrom_, pendingFrom_ == 0 ? kFirstSliceChars : kSliceChars);
        Applying applying(*this);
        insertLines(pendingLine_,
                    std::span<const BlockPtr>(pending_).subspan(pendingFrom_, end - pendingFrom_),
                    pendingFrom_ == 0 ? kEagerWidgets : 0);
        pendingLine_ += static_cast<int>(lineIds_.size() - lines);
        pendingFrom_ = end;
    }
    if (pendingFrom_ < pending_.size()) {
        // The view may have been put into its scroller since the slices began (a page builds
        // its view before it adds it).
        if (slicePriority() != slicerPriority_) {
            connectSlicer();  // this turn's source ends as it returns
            return false;
        }
        return true;
    }
    pending_.clear();
    pendingFrom_ = 0;
    pendingPaste_ = false;
    if (loaded_) {
        loaded_();
    }
    return false;
}

void BufferBinding::finishLoading() {
    if (pending_.empty()) {
        return;
    }
    slicer_.disconnect();
    if (pieces_ || loadsInPieces(*pending_[pendingFrom_])) {
        const std::size_t lines = lineIds_.size() - pieceLines();
        loadPiece(true);
        pendingLine_ += static_cast<int>(lineIds_.size() - lines);
        ++pendingFrom_;
    }
    {
        Applying applying(*this);
        insertLines(pendingLine_, std::span<const BlockPtr>(pending_).subspan(pendingFrom_), 0);
    }
    pending_.clear();
    pendingFrom_ = 0;
    pendingPaste_ = false;
    if (loaded_) {
        loaded_();
    }
}

bool BufferBinding::pendingHolds(const std::string& nodeId) const {
    // From the end: the caret a paste leaves is in its last block (a look at each of 200 000
    // blocks held the paste's turn for 10-16 ms).
    return std::any_of(pending_.rbegin(),
                       pending_.rend() - static_cast<std::ptrdiff_t>(pendingFrom_),
                       [&](const BlockPtr& b) { return b->id == nodeId; });
}

std::optional<int> BufferBinding::pasteFrontier() const {
    if (!pendingPaste_ || pending_.empty() || pendingLine_ == 0) {
        return std::nullopt;
    }
    return pendingLine_ - 1;
}

void BufferBinding::dropFormula(GtkTextChildAnchor* anchor, Gtk::Widget& chip) {
    const auto* formula = dynamic_cast<const FormulaScroller*>(&chip);
    if (anchor == nullptr || formula == nullptr) {
        return;
    }
    Gtk::TextIter at;
    gtk_text_buffer_get_iter_at_child_anchor(buffer_->gobj(), at.gobj(), anchor);
    tags_.dropFormula(at, formula->depthBelowBaseline());
}

Gtk::Widget* BufferBinding::anchorWidget(int line, int offset, Gtk::Widget* widget) {
    auto iter = buffer_->get_iter_at_line_offset(line, offset);
    GtkTextChildAnchor* anchor = gtk_text_buffer_create_child_anchor(buffer_->gobj(), iter.gobj());
    if (widget != nullptr) {
        widget->show_all();
        gtk_text_view_add_child_at_anchor(view_.gobj(), widget->gobj(), anchor);
    }
    return widget;
}

bool BufferBinding::widgetsDueBetween(int firstLine, int lastLine) const {
    if (deferredPrefixes_.empty()) {
        return false;
    }
    const int last = std::min(lastLine, static_cast<int>(lineIds_.size()) - 1);
    for (int line = std::max(0, firstLine); line <= last; ++line) {
        if (deferredPrefixes_.count(lineIds_[static_cast<std::size_t>(line)]) > 0) {
            return true;
        }
    }
    return false;
}

void BufferBinding::attachWidgetsBetween(int firstLine, int lastLine) {
    const int last = std::min(lastLine, static_cast<int>(lineIds_.size()) - 1);
    for (int line = std::max(0, firstLine); line <= last && !deferredPrefixes_.empty(); ++line) {
        const std::string& id = lineIds_[static_cast<std::size_t>(line)];
        if (deferredPrefixes_.erase(id) == 0) {
            continue;
        }
        Entry& entry = entries_.at(id);
        auto iter = buffer_->get_iter_at_line(firstLineOf(line));
        GtkTextChildAnchor* anchor = gtk_text_iter_get_child_anchor(iter.gobj());
        if (anchor == nullptr || entry.prefix != nullptr) {
            continue;
        }
        if (Gtk::Widget* box = embeds_.createTaskPrefix(*entry.rendered)) {
            box->show_all();
            gtk_text_view_add_child_at_anchor(view_.gobj(), box->gobj(), anchor);
            entry.prefix = box;
        }
    }
}

void BufferBinding::insertLines(int line, std::span<const BlockPtr> blocks,
                                std::size_t eagerWidgets) {
    if (blocks.empty()) {
        return;
    }
    const int count = static_cast<int>(lineIds_.size());
    // One insert of all plain characters, then the anchors and tags per line: one insert per
    // block made a long note's load and a paste of many lines cost far more than the text.
    std::u32string all;
    std::vector<std::vector<std::size_t>> joins(blocks.size());
    std::vector<int> starts(blocks.size() + 1, line);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0) {
            all.push_back(U'\n');
        }
        if (blocks[i]->isTextBlock()) {
            const auto chars = bufferChars(blocks[i]->text);
            if (chars.size() > kSegmentChars && !blocks[i]->isCodeBlock()) {
                joins[i] = segmentJoins(chars);
            }
            auto join = joins[i].begin();
            for (std::size_t c = 0; c < chars.size(); ++c) {
                if (join != joins[i].end() && *join == c) {
                    all.push_back(U'\n');
                    ++join;
                }
                if (chars[c] != kAnchorChar) {
                    all.push_back(chars[c]);
                }
            }
        }
        starts[i + 1] = starts[i] + 1 + static_cast<int>(joins[i].size());
    }
    if (count == 0) {
        buffer_->set_text(toUtf8(all));
    } else if (line < count) {
        all.push_back(U'\n');
        buffer_->insert(buffer_->get_iter_at_line(line), toUtf8(all));
    } else {
        buffer_->insert(buffer_->end(), "\n" + toUtf8(all));
    }
    registerLines(line, count, blocks, joins, starts, eagerWidgets);
}

void BufferBinding::registerLines(int line, int count, std::span<const BlockPtr> blocks,
                                  const std::vector<std::vector<std::size_t>>& joins,
                                  const std::vector<int>& starts, std::size_t eagerWidgets) {
    const int n = static_cast<int>(blocks.size());
    std::vector<std::string> ids;
    ids.reserve(static_cast<std::size_t>(starts.back() - line));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ids.insert(ids.end(), joins[i].size() + 1, blocks[i]->id);
        joinLines_ += joins[i].size();
    }
    lineIds_.insert(lineIds_.begin() + line, std::make_move_iterator(ids.begin()),
                    std::make_move_iterator(ids.end()));
    // A slice of a load after its first asks for none, however few lines it holds: a 24 KB
    // slice of long task lines is a few dozen lines, and making each one's box put all 22,560
    // boxes of a 20 MB task list into the view while it filled in (every allocation then walks
    // them all). Their boxes come as their lines near the shown part.
    const std::size_t eager = std::min(blocks.size(), eagerWidgets);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const BlockPtr& block = blocks[k];
        const int at = starts[k];
        Entry entry;
        render(entry, block);
        if (!block->isTextBlock()) {
            entry.embed = anchorWidget(at, 0, embeds_.createBlockWidget(*block));
        } else {
            const std::size_t prefix = prefixLength(*block);
            if (prefix > 0 && k < eager) {
                entry.prefix = anchorWidget(at, 0, embeds_.createTaskPrefix(*block));
            } else if (prefix > 0) {
                anchorWidget(at, 0, nullptr);
                deferredPrefixes_.insert(block->id);
            }
            for (const auto& [offset, placeholder] : block->text.placeholders) {
                (void)placeholder;
                const std::size_t c = utf16ToChars(block->text.text, offset);
                const auto segment = static_cast<std::size_t>(
                    std::upper_bound(joins[k].begin(), joins[k].end(), c) - joins[k].begin());
                const std::size_t from = segment == 0 ? 0 : joins[k][segment - 1];
                Gtk::Widget* chip =
                    anchorWidget(at + static_cast<int>(segment),
                                 static_cast<int>((segment == 0 ? prefix : 0) + c - from),
                                 embeds_.createPlaceholder(*block, offset));
                if (chip != nullptr) {
                    auto anchorAt = buffer_->get_iter_at_line_offset(
                        at + static_cast<int>(segment),
                        static_cast<int>((segment == 0 ? prefix : 0) + c - from));
                    dropFormula(gtk_text_iter_get_child_anchor(anchorAt.gobj()), *chip);
                }
            }
        }
        entry.joins = joins[k];
        entries_[block->id] = std::move(entry);
    }
    tags_.tagFreshLines(blocks, line, joins);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const Block& block = *blocks[k];
        if (block.isCodeBlock() && syntaxColours_) {
            syntaxColours_(block, buffer_->get_iter_at_line(starts[k]));
        }
        if (!joins[k].empty()) {
            holdBetween(starts[k], entries_.at(block.id), 0, joins[k].size());
        }
    }
    if (line == count && count > 0) {
        // Its line break is new and carries no tags yet: only the last segment is re-tagged.
        const int first = firstLineOf(line - 1);
        const Entry& before = entries_.at(lineIds_[static_cast<std::size_t>(first)]);
        retagSegments(first, before, before.joins.size(), before.joins.size(), false);
    }
}

std::optional<DocumentPosition> BufferBinding::positionAt(const Gtk::TextIter& iter) const {
    if (lineIds_.empty()) {
        return std::nullopt;
    }
    const int line = std::min(iter.get_line(), static_cast<int>(lineIds_.size()) - 1);
    const Block& block = *renderedAtLine(line);
    const auto lineOffset = static_cast<std::size_t>(iter.get_line_offset());
    if (!block.isTextBlock()) {
        return DocumentPosition{block.id, lineOffset > 0 ? 1u : 0u};
    }
    const std::size_t segment = static_cast<std::size_t>(line - firstLineOf(line));
    std::size_t chars = 0;
    if (segment == 0) {
        const std::size_t prefix = prefixLength(block);
        chars = lineOffset > prefix ? lineOffset - prefix : 0;
    } else {
        chars = entries_.at(block.id).joins.at(segment - 1) + lineOffset;
    }
    return DocumentPosition{block.id, charsToUtf16(block.text.text, chars)};
}

std::optional<Gtk::TextIter> BufferBinding::iterAt(const DocumentPosition& position,
                                                   std::optional<std::size_t> hint) const {
    auto line = lineOf(position.nodeId, hint);
    if (!line || (pieces_ && pending_[pendingFrom_]->id == position.nodeId)) {
        return std::nullopt;  // not in yet
    }
    const Block& block = *renderedAtLine(*line);
    int offset = 0;
    if (block.isTextBlock()) {
        const std::size_t chars = utf16ToChars(block.text.text, position.offset);
        const auto& joins = entries_.at(block.id).joins;
        // A position at a join stands at the start of the later segment.
        const auto segment = std::upper_bound(joins.begin(), joins.end(), chars) - joins.begin();
        if (segment > 0) {
            *line += static_cast<int>(segment);
            offset = static_cast<int>(chars - joins[static_cast<std::size_t>(segment - 1)]);
        } else {
            offset = static_cast<int>(prefixLength(block) + chars);
        }
    } else {
        offset = position.offset > 0 ? 1 : 0;
    }
    const int length = lineRange(*line).second.get_line_offset();
    return buffer_->get_iter_at_line_offset(*line, std::min(offset, length));
}

}  // namespace kestrova::thought_editor::view
