#include "features/thought_editor/view/ui/buffer_binding.h"

#include <algorithm>
#include <string_view>

#include "features/thought_editor/view/block_text.h"

namespace kestrova::thought_editor::view {

namespace {

// The change event's block index when the editor reports one.
template <typename Event>
std::optional<std::size_t> indexHint(const Event& event) {
    if constexpr (requires { event.index; }) {
        return static_cast<std::size_t>(event.index);
    } else {
        return std::nullopt;
    }
}

}  // namespace

BufferBinding::BufferBinding(Gtk::TextView& view, EditorTagTable& tags, EmbedFactory& embeds)
    : view_(view), buffer_(view.get_buffer()), tags_(tags), embeds_(embeds) {}

std::optional<int> BufferBinding::lineOf(const std::string& nodeId,
                                         std::optional<std::size_t> hint) const {
    if (hint && *hint < lineIds_.size() && lineIds_[*hint] == nodeId) {
        return static_cast<int>(*hint);
    }
    auto it = std::find(lineIds_.begin(), lineIds_.end(), nodeId);
    if (it == lineIds_.end()) {
        return std::nullopt;
    }
    return static_cast<int>(it - lineIds_.begin());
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
    const Block& block = *renderedAtLine(line);
    const auto start = buffer_->get_iter_at_line(line);
    tags_.tagLine(block, start, lineEndWithBreak(line),
                  block.isTextBlock() ? prefixLength(block) : 0, fresh);
    if (block.isCodeBlock() && syntaxColours_) {
        syntaxColours_(block, start);
    }
}

void BufferBinding::retagAll() {
    Applying applying(*this);
    for (int line = 0; line < static_cast<int>(lineIds_.size()); ++line) {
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
        }
    }
    flush(chars.size());
}

void BufferBinding::renderInto(int line, const BlockPtr& block) {
    auto at = buffer_->get_iter_at_line(line);
    Entry entry{block, nullptr};
    auto anchorHere = [&](Gtk::Widget* widget) {
        GtkTextChildAnchor* anchor =
            gtk_text_buffer_create_child_anchor(buffer_->gobj(), at.gobj());
        if (widget != nullptr) {
            widget->show_all();
            gtk_text_view_add_child_at_anchor(view_.gobj(), widget->gobj(), anchor);
        }
        return widget;
    };
    if (block->isTextBlock()) {
        if (prefixLength(*block) > 0) {
            entry.prefix = anchorHere(embeds_.createTaskPrefix(*block));
        }
        insertChars(at, *block, 0, bufferChars(block->text));
    } else {
        entry.embed = anchorHere(embeds_.createBlockWidget(*block));
    }
    entries_[block->id] = entry;
    deferredPrefixes_.erase(block->id);
    retag(line, true);
}

void BufferBinding::removeLine(int line) {
    const int count = static_cast<int>(lineIds_.size());
    entries_.erase(lineIds_[line]);
    deferredPrefixes_.erase(lineIds_[line]);
    lineIds_.erase(lineIds_.begin() + line);
    if (count == 1) {
        buffer_->set_text("");
    } else if (line + 1 < count) {
        buffer_->erase(buffer_->get_iter_at_line(line), buffer_->get_iter_at_line(line + 1));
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
        entry.rendered = block;
        return;
    }
    const bool sameShape = old->isTextBlock() && block->isTextBlock() &&
                           prefixLength(*old) == prefixLength(*block) &&
                           old->text.placeholders == block->text.placeholders;
    if (!sameShape) {
        auto [start, end] = lineRange(line);
        buffer_->erase(start, end);
        renderInto(line, block);
        return;
    }
    const auto patch = diffChars(bufferChars(old->text), bufferChars(block->text));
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
    entry.rendered = block;
    if (entry.prefix != nullptr) {
        embeds_.updateTaskPrefix(*entry.prefix, *block);
    }
    retag(line);
}

BufferBinding::~BufferBinding() {
    slicer_.disconnect();
}

void BufferBinding::load(const Document& document) {
    slicer_.disconnect();
    pending_.clear();
    pendingFrom_ = 0;
    pendingPaste_ = false;
    {
        Applying applying(*this);
        buffer_->set_text("");
        lineIds_.clear();
        entries_.clear();
        deferredPrefixes_.clear();
    }
    const auto& blocks = document.blocks();
    const std::size_t first = sliceEnd(blocks, 0);
    if (first == blocks.size()) {
        Applying applying(*this);
        insertLines(0, blocks);
        return;
    }
    // A very long note: the top at once, the rest in slices between frames, so no single turn
    // of the main loop lays out megabytes of text and the window keeps answering and closing.
    startSlices(0, blocks);
}

void BufferBinding::startSlices(int line, std::vector<BlockPtr> blocks) {
    pending_ = std::move(blocks);
    pendingFrom_ = 0;
    pendingLine_ = line;
    if (loadSlice()) {
        slicer_ = Glib::signal_idle().connect([this] { return loadSlice(); });
    }
}

std::size_t BufferBinding::sliceEnd(const std::vector<BlockPtr>& blocks, std::size_t from,
                                    std::size_t limit) {
    std::size_t chars = 0;
    std::size_t end = from;
    while (end < blocks.size() && (end == from || chars < limit)) {
        chars += blocks[end]->text.text.size() + 1;
        ++end;
    }
    return end;
}

bool BufferBinding::loadSlice() {
    const std::size_t end =
        sliceEnd(pending_, pendingFrom_, pendingFrom_ == 0 ? kFirstSliceChars : kSliceChars);
    {
        Applying applying(*this);
        insertLines(pendingLine_,
                    std::span<const BlockPtr>(pending_).subspan(pendingFrom_, end - pendingFrom_),
                    pendingFrom_ == 0 ? kEagerWidgets : 0);
    }
    pendingLine_ += static_cast<int>(end - pendingFrom_);
    pendingFrom_ = end;
    if (pendingFrom_ < pending_.size()) {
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
    return std::any_of(pending_.begin() + static_cast<std::ptrdiff_t>(pendingFrom_), pending_.end(),
                       [&](const BlockPtr& b) { return b->id == nodeId; });
}

std::optional<int> BufferBinding::pasteFrontier() const {
    if (!pendingPaste_ || pending_.empty() || pendingLine_ == 0) {
        return std::nullopt;
    }
    return pendingLine_ - 1;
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
        auto iter = buffer_->get_iter_at_line(line);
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
    const int n = static_cast<int>(blocks.size());
    // One insert of all plain characters, then the anchors and tags per line: one insert per
    // block made a long note's load and a paste of many lines cost far more than the text.
    std::u32string all;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0) {
            all.push_back(U'\n');
        }
        if (blocks[i]->isTextBlock()) {
            for (char32_t c : bufferChars(blocks[i]->text)) {
                if (c != kAnchorChar) {
                    all.push_back(c);
                }
            }
        }
    }
    if (count == 0) {
        buffer_->set_text(toUtf8(all));
    } else if (line < count) {
        all.push_back(U'\n');
        buffer_->insert(buffer_->get_iter_at_line(line), toUtf8(all));
    } else {
        buffer_->insert(buffer_->end(), "\n" + toUtf8(all));
    }
    std::vector<std::string> ids;
    ids.reserve(blocks.size());
    for (const auto& block : blocks) {
        ids.push_back(block->id);
    }
    lineIds_.insert(lineIds_.begin() + line, std::make_move_iterator(ids.begin()),
                    std::make_move_iterator(ids.end()));
    const std::size_t eager = blocks.size() <= kEagerWidgets ? blocks.size() : eagerWidgets;
    for (int i = 0; i < n; ++i) {
        const BlockPtr& block = blocks[static_cast<std::size_t>(i)];
        const int at = line + i;
        Entry entry{block, nullptr};
        if (!block->isTextBlock()) {
            entry.embed = anchorWidget(at, 0, embeds_.createBlockWidget(*block));
        } else {
            const std::size_t prefix = prefixLength(*block);
            if (prefix > 0 && static_cast<std::size_t>(i) < eager) {
                entry.prefix = anchorWidget(at, 0, embeds_.createTaskPrefix(*block));
            } else if (prefix > 0) {
                anchorWidget(at, 0, nullptr);
                deferredPrefixes_.insert(block->id);
            }
            for (const auto& [offset, placeholder] : block->text.placeholders) {
                (void)placeholder;
                anchorWidget(at, static_cast<int>(prefix + utf16ToChars(block->text.text, offset)),
                             embeds_.createPlaceholder(*block, offset));
            }
        }
        entries_[block->id] = entry;
    }
    tags_.tagFreshLines(blocks, line);
    if (syntaxColours_) {
        for (int i = 0; i < n; ++i) {
            if (const Block& block = *blocks[static_cast<std::size_t>(i)]; block.isCodeBlock()) {
                syntaxColours_(block, buffer_->get_iter_at_line(line + i));
            }
        }
    }
    if (line == count && count > 0) {
        retag(line - 1);  // its line break is new and carries no tags yet
    }
}

void BufferBinding::apply(const Document& document, const std::vector<ChangeEvent>& events) {
    // The events name lines of the whole document: what a sliced load has left goes in first.
    finishLoading();
    // A swap of the whole document (a load, a remote replace) renders in one go.
    std::size_t removals = 0;
    for (const auto& e : events) {
        removals += e.type == ChangeType::NodeRemoved ? 1 : 0;
    }
    if (removals > 0 && removals >= lineIds_.size()) {
        load(document);
        return;
    }
    Applying applying(*this);
    std::vector<const ChangeEvent*> inserted;
    // A block inserted and changed in one transaction is rendered as it ends up; only the few
    // changed ids are kept in a set (a paste of many lines inserts every one of its lines).
    std::unordered_set<std::string_view> changedIds;
    for (const auto& e : events) {
        if (e.type == ChangeType::NodeChanged) {
            changedIds.insert(e.nodeId);
        }
    }
    std::unordered_set<std::string_view> insertedIds;  // those inserted of changedIds
    for (const auto& e : events) {
        if (e.type == ChangeType::NodeRemoved) {
            if (auto line = lineOf(e.nodeId, indexHint(e))) {
                removeLine(*line);
            }
        } else if (e.type == ChangeType::NodeInserted) {
            inserted.push_back(&e);
        }
    }
    // Surviving blocks keep their order, so inserting by final index, lowest first, puts
    // every new block on its own line.
    std::vector<std::pair<std::size_t, BlockPtr>> placed;
    for (const ChangeEvent* e : inserted) {
        auto hint = indexHint(*e);
        std::optional<std::size_t> index;
        if (hint && *hint < document.size() && document.at(*hint)->id == e->nodeId) {
            index = hint;
        } else {
            index = document.indexOf(e->nodeId);
        }
        if (!index) {
            continue;
        }
        if (changedIds.contains(e->nodeId)) {
            insertedIds.insert(e->nodeId);
        }
        if (!entries_.count(e->nodeId)) {
            placed.emplace_back(*index, document.at(*index));
        }
    }
    std::sort(placed.begin(), placed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // An id inserted twice in one transaction stands at one index: it goes in once.
    placed.erase(std::unique(placed.begin(), placed.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 placed.end());
    // Consecutive new blocks (a paste) go in as one run; a long one, when it is the only one, in
    // slices as a long load does (later runs would name lines past its unfilled part).
    const bool oneRun =
        !placed.empty() && placed.back().first - placed.front().first + 1 == placed.size();
    for (std::size_t i = 0; i < placed.size();) {
        std::size_t j = i + 1;
        while (j < placed.size() && placed[j].first == placed[j - 1].first + 1) {
            ++j;
        }
        std::vector<BlockPtr> run;
        run.reserve(j - i);
        for (std::size_t k = i; k < j; ++k) {
            run.push_back(placed[k].second);
        }
        insertRun(static_cast<int>(std::min(placed[i].first, lineIds_.size())), std::move(run),
                  oneRun);
        i = j;
    }
    for (const auto& e : events) {
        if (e.type != ChangeType::NodeChanged || insertedIds.count(e.nodeId)) {
            continue;
        }
        auto line = lineOf(e.nodeId, indexHint(e));
        if (!line) {
            continue;
        }
        const auto index = static_cast<std::size_t>(*line);
        BlockPtr block = index < document.size() && document.at(index)->id == e.nodeId
                             ? document.at(index)
                             : document.byId(e.nodeId);
        if (block) {
            patchLine(*line, block);
        }
    }
    // A mismatch means an event this binding could not place: show the document as it is.
    const std::size_t due = pending_.size() - pendingFrom_;
    const std::string* lastId = nullptr;
    if (due > 0 && pendingLine_ == static_cast<int>(lineIds_.size())) {
        lastId = &pending_.back()->id;
    } else if (!lineIds_.empty()) {
        lastId = &lineIds_.back();
    }
    if (lineIds_.size() + due != document.size() ||
        (lastId != nullptr && *lastId != document.blocks().back()->id)) {
        load(document);
    }
}

void BufferBinding::insertRun(int line, std::vector<BlockPtr> run, bool mayFillInSlices) {
    if (!mayFillInSlices || sliceEnd(run, 0) == run.size()) {
        insertLines(line, run);
        return;
    }
    // The document holds the whole paste already; the buffer catches up between frames.
    pendingPaste_ = true;
    startSlices(line, std::move(run));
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
    const std::size_t prefix = prefixLength(block);
    const std::size_t chars = lineOffset > prefix ? lineOffset - prefix : 0;
    return DocumentPosition{block.id, charsToUtf16(block.text.text, chars)};
}

std::optional<Gtk::TextIter> BufferBinding::iterAt(const DocumentPosition& position,
                                                   std::optional<std::size_t> hint) const {
    auto line = lineOf(position.nodeId, hint);
    if (!line) {
        return std::nullopt;
    }
    const Block& block = *renderedAtLine(*line);
    const auto [start, end] = lineRange(*line);
    const int length = end.get_line_offset();
    int offset = 0;
    if (block.isTextBlock()) {
        offset =
            static_cast<int>(prefixLength(block) + utf16ToChars(block.text.text, position.offset));
    } else {
        offset = position.offset > 0 ? 1 : 0;
    }
    return buffer_->get_iter_at_line_offset(*line, std::min(offset, length));
}

}  // namespace kestrova::thought_editor::view
