// A transaction's events applied to the buffer: removals, then new blocks by their final index
// (a long run whole, and in slices when it is the only one), then changed blocks patched.
#include <algorithm>
#include <unordered_set>

#include "features/thought_editor/view/ui/buffer_binding.h"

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

std::vector<BlockPtr> BufferBinding::takeOffered(const Document& document, std::size_t index,
                                                 std::size_t count) {
    std::vector<BlockPtr> run = std::move(offered_);
    offered_.clear();
    const auto& blocks = document.blocks();
    // The run's first block among those offered: the paste's first line may have gone into the
    // line pasted into.
    std::size_t from = 0;
    while (from < 2 && from < run.size() && run[from] != blocks[index]) {
        ++from;
    }
    if (from >= run.size() || run[from] != blocks[index]) {
        return {};
    }
    run.erase(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(from));
    run.resize(count);
    // Pointers only: the blocks the edit made itself (the last line with the rest of the line
    // pasted into) are taken from the document.
    for (std::size_t k = 0; k < count; ++k) {
        if (run[k] != blocks[index + k]) {
            run[k] = blocks[index + k];
        }
    }
    return run;
}

void BufferBinding::apply(const Document& document, const std::vector<ChangeEvent>& events,
                          std::span<const InsertedRun> runs) {
    // The events name lines of the whole document: what a sliced load has left goes in first,
    // unless they only change blocks already shown (a key typed while a long note fills in):
    // putting in the rest of a 20 MB note at once held that key for 15 s. The slices go on.
    const bool shownOnly =
        runs.empty() && std::all_of(events.begin(), events.end(), [this](const ChangeEvent& e) {
            return e.type == ChangeType::SelectionChanged ||
                   (e.type == ChangeType::NodeChanged && entries_.count(e.nodeId) > 0);
        });
    if (!shownOnly) {
        finishLoading();
    }
    // Long runs of inserts (a paste of many lines) are taken whole, their blocks read from the
    // document in one go: a look at each of 200 000 events and its block held the paste's turn
    // for 20-40 ms. A run whose ends do not stand where it says is read event by event.
    std::vector<InsertedRun> whole;
    for (const auto& run : runs) {
        const std::size_t lastEvent = run.firstEvent + run.count - 1;
        if (run.count > 0 && lastEvent < events.size() &&
            run.index + run.count <= document.size() &&
            document.at(run.index)->id == events[run.firstEvent].nodeId &&
            document.at(run.index + run.count - 1)->id == events[lastEvent].nodeId &&
            !entries_.count(events[run.firstEvent].nodeId) &&
            !entries_.count(events[lastEvent].nodeId)) {
            whole.push_back(run);
        }
    }
    const auto eachLoose = [&](auto&& visit) {
        std::size_t i = 0;
        for (const auto& run : whole) {
            for (; i < run.firstEvent; ++i) {
                visit(events[i]);
            }
            i = std::max(i, run.firstEvent + run.count);
        }
        for (; i < events.size(); ++i) {
            visit(events[i]);
        }
    };
    // A swap of the whole document (a load, a remote replace) renders in one go.
    std::size_t removals = 0;
    eachLoose([&](const ChangeEvent& e) { removals += e.type == ChangeType::NodeRemoved ? 1 : 0; });
    if (removals > 0 && removals >= blockCount()) {
        load(document);
        return;
    }
    Applying applying(*this);
    std::vector<const ChangeEvent*> inserted;
    // A block inserted and changed in one transaction is rendered as it ends up; only the few
    // changed ids are kept in a set.
    std::unordered_set<std::string_view> changedIds;
    eachLoose([&](const ChangeEvent& e) {
        if (e.type == ChangeType::NodeChanged) {
            changedIds.insert(e.nodeId);
        }
    });
    std::unordered_set<std::string_view> insertedIds;  // those inserted of changedIds
    eachLoose([&](const ChangeEvent& e) {
        if (e.type == ChangeType::NodeRemoved) {
            if (auto line = lineOf(e.nodeId, indexHint(e))) {
                removeLine(*line);
            }
        } else if (e.type == ChangeType::NodeInserted) {
            inserted.push_back(&e);
        }
    });
    // Surviving blocks keep their order, so inserting by final index, lowest first, puts
    // every new block on its own line. A stretch stands for `count` blocks of the document
    // from `index` (a whole run) or for `block` alone.
    struct Stretch {
        std::size_t index = 0;
        std::size_t count = 1;
        BlockPtr block;
    };
    std::vector<Stretch> placed;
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
        if (!changedIds.empty() && changedIds.contains(e->nodeId)) {
            insertedIds.insert(e->nodeId);
        }
        if (!entries_.count(e->nodeId)) {
            placed.push_back({*index, 1, document.at(*index)});
        }
    }
    for (const auto& run : whole) {
        placed.push_back({run.index, run.count, nullptr});
    }
    // A paste's events come in order already: sorting 200 000 of them cost more than checking.
    const auto byIndex = [](const Stretch& a, const Stretch& b) { return a.index < b.index; };
    if (!std::is_sorted(placed.begin(), placed.end(), byIndex)) {
        std::sort(placed.begin(), placed.end(), byIndex);
    }
    // An id inserted twice in one transaction stands at one index: it goes in once.
    placed.erase(std::unique(placed.begin(), placed.end(),
                             [](const Stretch& a, const Stretch& b) {
                                 return a.count == 1 && b.count == 1 && a.index == b.index;
                             }),
                 placed.end());
    // Consecutive new blocks (a paste) go in as one run; a long one, when it is the only one, in
    // slices as a long load does (later runs would name lines past its unfilled part).
    const auto follows = [&](std::size_t j) {
        return placed[j].index == placed[j - 1].index + placed[j - 1].count;
    };
    const bool oneRun = !placed.empty() && [&] {
        for (std::size_t j = 1; j < placed.size(); ++j) {
            if (!follows(j)) {
                return false;
            }
        }
        return true;
    }();
    for (std::size_t i = 0; i < placed.size();) {
        std::size_t j = i + 1;
        std::size_t blocks = placed[i].count;
        while (j < placed.size() && follows(j)) {
            blocks += placed[j].count;
            ++j;
        }
        std::vector<BlockPtr> run;
        if (j == i + 1 && !placed[i].block) {
            run = takeOffered(document, placed[i].index, placed[i].count);
        }
        run.reserve(blocks);
        for (std::size_t k = run.empty() ? i : j; k < j; ++k) {
            if (placed[k].block) {
                run.push_back(std::move(placed[k].block));
            } else {
                const auto from =
                    document.blocks().begin() + static_cast<std::ptrdiff_t>(placed[k].index);
                run.insert(run.end(), from, from + static_cast<std::ptrdiff_t>(placed[k].count));
            }
        }
        insertRun(lineForIndex(document, placed[i].index), std::move(run), oneRun);
        i = j;
    }
    eachLoose([&](const ChangeEvent& e) {
        if (e.type != ChangeType::NodeChanged || insertedIds.count(e.nodeId)) {
            return;
        }
        auto line = lineOf(e.nodeId, indexHint(e));
        if (!line) {
            return;
        }
        const auto index = static_cast<std::size_t>(*line);
        BlockPtr block = index < document.size() && document.at(index)->id == e.nodeId
                             ? document.at(index)
                             : document.byId(e.nodeId);
        if (block) {
            const auto lines = static_cast<int>(lineIds_.size());
            patchLine(*line, block);
            // A block above a sliced paste's place that gained or lost display segments (the
            // line pasted into) moves the place with it.
            if (!pending_.empty() && *line < pendingLine_) {
                const int moved = static_cast<int>(lineIds_.size()) - lines;
                pendingLine_ += moved;
                if (pieces_) {
                    pieces_->line += moved;
                }
            }
        }
    });
    // A mismatch means an event this binding could not place: show the document as it is.
    // Blocks a sliced paste has yet to show count, and the last of them is the note's last
    // block when the paste went in at the end.
    // A block going in by pieces has lines standing for it already.
    const std::size_t due = pending_.size() - pendingFrom_ - (pieces_ ? 1 : 0);
    const std::string* lastId = nullptr;
    if (due > 0 && static_cast<std::size_t>(pendingLine_) + pieceLines() == lineIds_.size()) {
        lastId = &pending_.back()->id;
    } else if (!lineIds_.empty()) {
        lastId = &lineIds_.back();
    }
    if (blockCount() + due != document.size() ||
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

}  // namespace kestrova::thought_editor::view
