// The display segments of long paragraphs: an edit writes and re-tags only the segments it
// touches, and segments a load or paste just put in are shown a few per turn of the main loop.
#include <algorithm>

#include "features/thought_editor/view/block_text.h"
#include "features/thought_editor/view/ui/buffer_binding.h"

namespace kestrova::thought_editor::view {

namespace {

// Characters shown per turn of the main loop while held segments are revealed (at least one
// segment): GTK lays out each newly shown line whole before the next frame, a segment of 4 K
// characters of one token 15-30 ms in the editor's font.
constexpr std::size_t kRevealChars = kSegmentChars;

}  // namespace

void BufferBinding::patchSegments(int line, Entry& entry, const BlockPtr& block,
                                  const std::u32string& before, const std::u32string& after) {
    const TextPatch patch = diffChars(before, after);
    const std::size_t prefix = prefixLength(*block);
    auto& joins = entry.joins;
    render(entry, block);
    if (entry.prefix != nullptr) {
        embeds_.updateTaskPrefix(*entry.prefix, *block);
    }
    if (patch.empty()) {
        retag(line);  // only the look changed
        return;
    }
    const auto delta =
        static_cast<std::ptrdiff_t>(after.size()) - static_cast<std::ptrdiff_t>(before.size());
    // Segments k..m (old numbering) hold the replaced stretch.
    auto k = static_cast<std::size_t>(std::upper_bound(joins.begin(), joins.end(), patch.start) -
                                      joins.begin());
    std::size_t m = k;
    if (patch.removed > 0) {
        m = std::max(k, static_cast<std::size_t>(std::lower_bound(joins.begin(), joins.end(),
                                                                  patch.start + patch.removed) -
                                                 joins.begin()));
    }
    auto from = [&](std::size_t s) { return s == 0 ? 0 : joins[s - 1]; };
    auto to = [&](std::size_t s) { return s < joins.size() ? joins[s] : before.size(); };
    auto regionLength = [&] {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(to(m) - from(k)) + delta);
    };
    // A region that shrank joins a neighbour, so deletes leave no crumbs of segments.
    while (regionLength() < kSegmentChars / 4 && (k > 0 || m < joins.size())) {
        if (m < joins.size()) {
            ++m;
        } else {
            --k;
        }
    }
    const int lineK = line + static_cast<int>(k);
    if (k == m && regionLength() <= kSegmentChars) {
        // Inside one segment that stays in bounds: the one stretch, as on a short line.
        const int base = buffer_->get_iter_at_line(lineK).get_offset() +
                         static_cast<int>((k == 0 ? prefix : 0) + patch.start - from(k));
        auto at = buffer_->get_iter_at_offset(base);
        if (patch.removed > 0) {
            at = buffer_->erase(
                at, buffer_->get_iter_at_offset(base + static_cast<int>(patch.removed)));
        }
        insertChars(at, *block, patch.start, patch.inserted);
        for (std::size_t s = k; s < joins.size(); ++s) {
            joins[s] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(joins[s]) + delta);
        }
        retagSegments(line, entry, k, k, false);
        return;
    }
    // Re-split the region and write it again; the segments around it keep their layout.
    const std::size_t regionFrom = from(k);
    const std::size_t regionTo = regionFrom + regionLength();
    auto inner = segmentJoins(std::u32string_view(after).substr(regionFrom, regionTo - regionFrom));
    for (auto& join : inner) {
        join += regionFrom;
    }
    auto at = buffer_->erase(buffer_->get_iter_at_line_offset(lineK, k == 0 ? int(prefix) : 0),
                             lineRange(line + static_cast<int>(m)).second);
    insertSegmented(at, *block, after, regionFrom, regionTo, inner);
    std::vector<std::size_t> rejoined(joins.begin(), joins.begin() + static_cast<long>(k));
    rejoined.insert(rejoined.end(), inner.begin(), inner.end());
    for (std::size_t s = m; s < joins.size(); ++s) {
        rejoined.push_back(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(joins[s]) + delta));
    }
    joins = std::move(rejoined);
    if (!entry.held.empty()) {
        std::vector<char> held(entry.held.begin(), entry.held.begin() + static_cast<long>(k));
        held.insert(held.end(), inner.size() + 1, 0);
        held.insert(held.end(), entry.held.begin() + static_cast<long>(m) + 1, entry.held.end());
        entry.held = std::move(held);
    }
    const auto firstExtra = lineIds_.begin() + lineK + 1;
    lineIds_.erase(firstExtra, firstExtra + static_cast<long>(m - k));
    lineIds_.insert(lineIds_.begin() + lineK + 1, inner.size(), block->id);
    joinLines_ = joinLines_ + inner.size() - (m - k);
    retagSegments(line, entry, k, k + inner.size(), true);
    holdBetween(line, entry, k, k + inner.size());
}

void BufferBinding::holdBetween(int firstLine, Entry& entry, std::size_t first, std::size_t last) {
    if (last <= first + 1) {
        return;
    }
    entry.held.resize(entry.joins.size() + 1, 0);
    std::fill(entry.held.begin() + static_cast<long>(first) + 1,
              entry.held.begin() + static_cast<long>(last), 1);
    buffer_->apply_tag(tags_.holdTag(),
                       buffer_->get_iter_at_line(firstLine + static_cast<int>(first) + 1),
                       buffer_->get_iter_at_line(firstLine + static_cast<int>(last)));
    held_.insert(entry.rendered->id);
    if (!revealer_.connected()) {
        revealer_ = Glib::signal_idle().connect([this] { return revealSome(); });
    }
}

bool BufferBinding::revealSome() {
    Applying applying(*this);
    std::size_t budget = kRevealChars;
    bool shown = false;  // one segment at least, however long
    while (budget > 0 && !held_.empty()) {
        const std::string id = *held_.begin();
        Entry& entry = entries_.at(id);
        const auto line = lineOf(id);
        bool left = false;
        for (std::size_t s = 0; line && s < entry.held.size(); ++s) {
            if (entry.held[s] == 0) {
                continue;
            }
            const std::size_t from = s == 0 ? 0 : entry.joins[s - 1];
            const std::size_t to =
                s < entry.joins.size() ? entry.joins[s] : entry.rendered->text.text.size();
            const std::size_t chars = std::max<std::size_t>(to - from, 1);
            if (shown && chars > budget) {
                left = true;
                budget = 0;
                break;
            }
            const int at = *line + static_cast<int>(s);
            buffer_->remove_tag(tags_.holdTag(), buffer_->get_iter_at_line(at),
                                lineEndWithBreak(at));
            entry.held[s] = 0;
            shown = true;
            budget -= std::min(budget, chars);
        }
        if (!left) {
            entry.held.clear();
            held_.erase(id);
        }
    }
    if (held_.empty()) {
        view_.queue_resize();  // the view asks its text's own height again
    }
    return !held_.empty();
}

void BufferBinding::revealAll() {
    if (held_.empty()) {
        return;
    }
    Applying applying(*this);
    revealer_.disconnect();
    buffer_->remove_tag(tags_.holdTag(), buffer_->begin(), buffer_->end());
    for (const auto& id : held_) {
        entries_.at(id).held.clear();
    }
    held_.clear();
    view_.queue_resize();
}

std::size_t BufferBinding::heldChars() const {
    std::size_t chars = 0;
    for (const auto& id : held_) {
        const Entry& entry = entries_.at(id);
        for (std::size_t s = 0; s < entry.held.size(); ++s) {
            if (entry.held[s] != 0) {
                const std::size_t from = s == 0 ? 0 : entry.joins[s - 1];
                chars +=
                    (s < entry.joins.size() ? entry.joins[s] : entry.rendered->text.text.size()) -
                    from;
            }
        }
    }
    return chars;
}

std::optional<std::pair<int, std::size_t>> BufferBinding::heldSample() const {
    if (held_.empty()) {
        return std::nullopt;
    }
    const std::string& id = *held_.begin();
    const Entry& entry = entries_.at(id);
    const auto line = lineOf(id);
    if (!line || entry.joins.empty() || (!entry.held.empty() && entry.held[0] != 0)) {
        return std::nullopt;
    }
    return std::pair{*line, entry.joins[0]};
}

bool BufferBinding::loadsInPieces(const Block& block) {
    return block.isTextBlock() && !block.isCodeBlock() && block.text.text.size() > kPieceChars;
}

bool BufferBinding::loadPiece(bool all) {
    Applying applying(*this);
    const BlockPtr block = pending_[pendingFrom_];
    if (!pieces_) {
        const int count = static_cast<int>(lineIds_.size());
        PieceLoad load;
        load.chars = bufferChars(block->text);
        load.joins = segmentJoins(load.chars);
        // A load's block goes at the end; a paste's at its place, which may be inside the note.
        load.line = std::min(pendingLine_, count);
        Gtk::TextIter at;
        if (load.line < count) {
            at = buffer_->get_iter_at_line(load.line);
            at = buffer_->insert(at, "\n");
            at.backward_char();
        } else {
            if (count > 0) {
                buffer_->insert(buffer_->end(), "\n");
            }
            at = buffer_->end();
        }
        // Right gravity: the mark stays behind each piece put in at it.
        load.end = buffer_->create_mark(at, false);
        load.lines = 1;
        pieces_ = std::move(load);
        lineIds_.insert(lineIds_.begin() + pieces_->line, block->id);
        Entry standIn;
        render(standIn, block);
        entries_[block->id] = std::move(standIn);
    }
    PieceLoad& load = *pieces_;
    Entry& standIn = entries_.at(block->id);
    do {
        const std::size_t to = std::min(load.chars.size(), load.done + kPieceChars);
        std::u32string piece;
        piece.reserve(to - load.done + to / kSegmentChars);
        auto join = std::lower_bound(load.joins.begin(), load.joins.end(), load.done);
        for (std::size_t c = load.done; c < to; ++c) {
            if (join != load.joins.end() && *join == c) {
                piece.push_back(U'\n');
                ++join;
            }
            if (load.chars[c] != kAnchorChar) {
                piece.push_back(load.chars[c]);
            }
        }
        // Hidden meanwhile: nothing of it is laid out, and no click can land in it.
        buffer_->insert_with_tag(load.end->get_iter(), toUtf8(piece), tags_.holdTag());
        // The piece's line breaks are lines of the block: they stand for it until the last.
        const auto from = std::lower_bound(load.joins.begin(), load.joins.end(), load.done);
        const auto until = std::lower_bound(from, load.joins.end(), to);
        lineIds_.insert(lineIds_.begin() + load.line + static_cast<long>(load.lines),
                        static_cast<std::size_t>(until - from), block->id);
        standIn.joins.insert(standIn.joins.end(), from, until);
        joinLines_ += static_cast<std::size_t>(until - from);
        load.lines += static_cast<std::size_t>(until - from);
        load.done = to;
    } while (all && load.done < load.chars.size());
    if (load.done < load.chars.size()) {
        return false;
    }
    // The block's own lines replace those that stood for it.
    lineIds_.erase(lineIds_.begin() + load.line,
                   lineIds_.begin() + load.line + static_cast<long>(load.lines));
    joinLines_ -= load.lines - 1;
    entries_.erase(block->id);
    const int count = static_cast<int>(lineIds_.size());
    buffer_->remove_tag(tags_.holdTag(), buffer_->get_iter_at_line(load.line),
                        load.end->get_iter());
    buffer_->delete_mark(load.end);
    const std::vector<std::vector<std::size_t>> joins{std::move(load.joins)};
    const std::vector<int> starts{load.line, load.line + 1 + static_cast<int>(joins[0].size())};
    const int line = load.line;
    pieces_.reset();
    registerLines(line, count, std::span<const BlockPtr>(&block, 1), joins, starts,
                  pendingFrom_ == 0 ? kEagerWidgets : 0);
    return true;
}

}  // namespace kestrova::thought_editor::view
