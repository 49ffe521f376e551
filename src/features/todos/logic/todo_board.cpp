/*
 * Turns the flat list of notes into an ordered board. buildKanbanBoard drives the derivation:
 * notes become cards, the completion memory compares them with the previous derivation, the cards
 * are moved into columns by folder id, and then cards and columns are sorted. splitColumn is a
 * separate later step that needs the memory's justCompleted set, so it has to run after the update
 * that belongs to the same cards. The memory is the one state that survives between derivations,
 * and the caller owns it.
 */
#include "features/todos/logic/todo_board.h"

#include <algorithm>

#include "core/text/utf.h"

namespace kestrova::todos {

namespace {

int compareTimes(const DateTime& a, const DateTime& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Finished cards sort by completion time, or by last update when none was recorded; open cards
// sort by creation time.
DateTime sortTime(const KanbanCardItem& item) {
    const db::Thought& t = item.thought;
    if (item.isDone) {
        return t.completedAt.value_or(t.updatedAt);
    }
    return t.createdAt;
}

}  // namespace

std::optional<KanbanCardItem> kanbanCardOf(const db::Thought& thought) {
    KanbanCardItem item;
    item.stats = db::taskStatsForBody(thought.bodyFormat, thought.bodyJson);
    // A checklist with at least one item makes a card even out of a note that is not a task. With
    // 2 of 3 items done the card stays open although the status says "done"; with 3 of 3 it is
    // done although the status does not.
    item.hasChecklist = item.stats.total > 0;
    if (!thought.isTask && !item.hasChecklist) {
        return std::nullopt;
    }
    // A task note with a checklist is done by its checklist, whatever its status says.
    item.isDone = item.hasChecklist ? item.stats.total >= 1 && item.stats.done == item.stats.total
                                    : thought.status == "done";
    item.thought = thought;
    return item;
}

std::vector<KanbanCardItem> kanbanCards(const std::vector<db::Thought>& thoughts) {
    std::vector<KanbanCardItem> cards;
    for (const db::Thought& t : thoughts) {
        if (auto card = kanbanCardOf(t)) {
            cards.push_back(std::move(*card));
        }
    }
    return cards;
}

void CompletionMemory::update(const std::vector<KanbanCardItem>& cards) {
    std::set<std::int64_t> seen;
    for (const KanbanCardItem& card : cards) {
        const std::int64_t id = card.thought.id;
        seen.insert(id);
        // A card seen for the first time has no previous state, so one that is already done is not
        // counted as just completed. Card 7 open in one update and done in the next enters
        // justCompleted; reopening it takes it out again.
        const auto previous = lastDoneById.find(id);
        // Pinned cards are active anyway, so they are dropped from the set. Their done state is
        // still recorded below, so a later unpin does not look like a fresh completion.
        if (card.thought.pinnedAt) {
            justCompleted.erase(id);
        } else if (previous != lastDoneById.end() && previous->second != card.isDone) {
            if (card.isDone) {
                justCompleted.insert(id);
            } else {
                justCompleted.erase(id);
            }
        }
        lastDoneById[id] = card.isDone;
    }
    // Forgetting absent ids keeps both containers bounded by the current cards, and a note that
    // comes back counts as seen for the first time.
    std::erase_if(lastDoneById, [&](const auto& entry) { return !seen.contains(entry.first); });
    std::erase_if(justCompleted, [&](std::int64_t id) { return !seen.contains(id); });
}

int compareKanbanItems(const KanbanCardItem& a, const KanbanCardItem& b) {
    const auto& pa = a.thought.pinnedAt;
    const auto& pb = b.thought.pinnedAt;
    if (pa.has_value() != pb.has_value()) {
        return pa ? -1 : 1;
    }
    // Two pinned cards go by the later pin first, and their done state plays no part. Among
    // unpinned cards the open ones come before the done ones.
    if (pa && pb) {
        if (const int c = compareTimes(*pb, *pa); c != 0) {
            return c;
        }
    } else if (a.isDone != b.isDone) {
        return a.isDone ? 1 : -1;
    }
    // A card with a due date precedes one without, and earlier dates come first. Remaining ties
    // put the newest sortTime on top, hence the swapped arguments at the end.
    const auto& da = a.thought.dueDate;
    const auto& db_ = b.thought.dueDate;
    if (da.has_value() != db_.has_value()) {
        return da ? -1 : 1;
    }
    if (da && db_) {
        if (const int c = compareTimes(*da, *db_); c != 0) {
            return c;
        }
    }
    return compareTimes(sortTime(b), sortTime(a));
}

std::string columnDisplayName(const KanbanColumn& column) {
    return column.river ? column.river->name : std::string("Inbox");
}

bool lessByCodeUnits(const std::string& a, const std::string& b) {
    // UTF-8 byte order equals code-point order, which differs from UTF-16 code-unit order only
    // beyond the basic plane; compare the UTF-16 forms when either side leaves ASCII.
    const auto ascii = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
    };
    // For ASCII text bytes and UTF-16 units are the same numbers, so no conversion is needed.
    // Beyond it they can disagree: U+FF21 sorts before U+1F600 in UTF-8, but after it in UTF-16,
    // where the latter starts with the surrogate D83D.
    if (ascii(a) && ascii(b)) {
        return a < b;
    }
    return text::toUtf16(a) < text::toUtf16(b);
}

std::vector<KanbanColumn> buildKanbanBoard(const std::vector<db::Thought>& thoughts,
                                           const std::vector<db::River>& rivers,
                                           CompletionMemory& memory) {
    std::vector<KanbanCardItem> cards = kanbanCards(thoughts);
    // Must run before the loop below moves the cards out of this vector.
    memory.update(cards);

    std::map<std::int64_t, const db::River*> riverById;
    for (const db::River& r : rivers) {
        riverById.emplace(r.id, &r);
    }
    std::vector<KanbanColumn> columns;
    // Holds indexes rather than pointers, because columns may reallocate as it grows. An empty key
    // is valid and groups the notes without a folder. Columns arise from cards alone, so a folder
    // without cards gets none.
    std::map<std::optional<std::int64_t>, std::size_t> columnOf;
    for (KanbanCardItem& card : cards) {
        const auto key = card.thought.riverId;
        auto [it, inserted] = columnOf.emplace(key, columns.size());
        if (inserted) {
            KanbanColumn column;
            column.riverId = key;
            if (key) {
                if (const auto found = riverById.find(*key); found != riverById.end()) {
                    column.river = *found->second;
                }
            }
            columns.push_back(std::move(column));
        }
        columns[it->second].cards.push_back(std::move(card));
    }
    for (KanbanColumn& column : columns) {
        column.finished =
            !column.cards.empty() && std::all_of(column.cards.begin(), column.cards.end(),
                                                 [](const KanbanCardItem& c) { return c.isDone; });
        // A stable sort keeps input order for cards that compare equal, so they do not swap places
        // between derivations of the same input.
        std::stable_sort(column.cards.begin(), column.cards.end(),
                         [](const KanbanCardItem& a, const KanbanCardItem& b) {
                             return compareKanbanItems(a, b) < 0;
                         });
    }
    std::stable_sort(columns.begin(), columns.end(),
                     [](const KanbanColumn& a, const KanbanColumn& b) {
                         // Unfinished columns come first, then names decide. A column whose folder
                         // id is unknown sorts as "Inbox" too, yet stays separate from the column
                         // without an id.
                         if (a.finished != b.finished) {
                             return !a.finished;
                         }
                         return lessByCodeUnits(columnDisplayName(a), columnDisplayName(b));
                     });
    return columns;
}

bool isActiveCard(const KanbanCardItem& card, const std::set<std::int64_t>& justCompleted) {
    return card.thought.pinnedAt.has_value() || !card.isDone ||
           justCompleted.contains(card.thought.id);
}

ColumnSplit splitColumn(const KanbanColumn& column, const std::set<std::int64_t>& justCompleted) {
    ColumnSplit split;
    for (const KanbanCardItem& card : column.cards) {
        (isActiveCard(card, justCompleted) ? split.active : split.finished).push_back(card);
    }
    return split;
}

}  // namespace kestrova::todos
