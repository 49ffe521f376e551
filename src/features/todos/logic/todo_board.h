// The task board's model as pure functions: which notes become cards and when a card is done,
// the columns by folder with their order, the card order, the split into active and finished
// cards, and the completion memory that keeps a card completed while the board is open among
// the active ones.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"
#include "db/tables/thought_task_stats.h"

namespace kestrova::todos {

struct KanbanCardItem {
    db::Thought thought;
    db::TaskStats stats;
    bool hasChecklist = false;
    bool isDone = false;
};

struct KanbanColumn {
    std::optional<std::int64_t> riverId;  // none: the notes without a folder
    std::optional<db::River> river;       // none also when the id is not in the folder list
    std::vector<KanbanCardItem> cards;
    bool finished = false;  // not empty and every card done
};

// Lives as long as the board screen; updated in place on every derivation.
struct CompletionMemory {
    std::map<std::int64_t, bool> lastDoneById;
    std::set<std::int64_t> justCompleted;
    // One pass over every card of a derivation (before columns are ordered).
    void update(const std::vector<KanbanCardItem>& cards);
};

// The card of a note, or none when it is neither a task nor holds a checklist.
std::optional<KanbanCardItem> kanbanCardOf(const db::Thought& thought);
std::vector<KanbanCardItem> kanbanCards(const std::vector<db::Thought>& thoughts);

// Negative when `a` goes first.
int compareKanbanItems(const KanbanCardItem& a, const KanbanCardItem& b);

// "Inbox" for a column without a folder row.
std::string columnDisplayName(const KanbanColumn& column);

// Code-unit order of UTF-16 (upper case before lower case, no locale collation).
bool lessByCodeUnits(const std::string& a, const std::string& b);

// Cards grouped by folder, memory updated, columns and cards ordered.
std::vector<KanbanColumn> buildKanbanBoard(const std::vector<db::Thought>& thoughts,
                                           const std::vector<db::River>& rivers,
                                           CompletionMemory& memory);

bool isActiveCard(const KanbanCardItem& card, const std::set<std::int64_t>& justCompleted);

struct ColumnSplit {
    std::vector<KanbanCardItem> active;
    std::vector<KanbanCardItem> finished;
};
ColumnSplit splitColumn(const KanbanColumn& column, const std::set<std::int64_t>& justCompleted);

}  // namespace kestrova::todos
