/*
 * Works out which tables a list of writes touches, following delete rules outward from table to
 * table. Every write, given or derived, goes through one merge step that folds duplicates and
 * queues a table for further spreading only when its entry is new. Row and column lists must be
 * ascending, since joining and lookup both depend on that order.
 */
#include "db/query/table_update.h"

#include <algorithm>
#include <atomic>
#include <deque>

namespace kestrova::db {

namespace {

// Joins two ascending lists; an empty one stands for "all" and wins.
template <typename T>
void joinNamed(std::vector<T>& into, const std::vector<T>& more) {
    // Checked before the union, which would take an empty list as adding nothing: {3} joined with
    // {} must become {}, any row, and not stay {3}.
    if (into.empty() || more.empty()) {
        into.clear();
        return;
    }
    std::vector<T> joined;
    joined.reserve(into.size() + more.size());
    std::set_union(into.begin(), into.end(), more.begin(), more.end(), std::back_inserter(joined));
    into = std::move(joined);
}

}  // namespace

std::uint64_t newWriterId() {
    // Counting starts at 1 because 0 marks an unsigned write. Relaxed order is enough, as the ids
    // need only differ.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

bool writesAnyOf(const TableUpdate& update, const std::vector<std::string>& columns) {
    if (update.columns.empty() || columns.empty()) {
        return true;
    }
    return std::any_of(columns.begin(), columns.end(), [&](const std::string& column) {
        return std::binary_search(update.columns.begin(), update.columns.end(), column);
    });
}

std::vector<TableUpdate> propagateUpdates(const std::vector<TableUpdate>& updates,
                                          const std::vector<TableReference>& references) {
    std::vector<TableUpdate> result;
    std::deque<std::pair<std::string, std::uint64_t>> deletedTables;
    const auto add = [&](TableUpdate update) {
        const auto same = std::find_if(result.begin(), result.end(), [&](const TableUpdate& u) {
            return u.table == update.table && u.kind == update.kind && u.writer == update.writer;
        });
        if (same != result.end()) {
            joinNamed(same->rowIds, update.rowIds);
            joinNamed(same->columns, update.columns);
            return;
        }
        // Reached only for a new entry, so a cycle of references ends. If row 3 is deleted from a
        // table that cascades to itself, the derived delete merges with the first entry, widens
        // its rows to any and queues nothing.
        if (update.kind == UpdateKind::remove || update.kind == UpdateKind::unknown) {
            deletedTables.emplace_back(update.table, update.writer);
        }
        result.push_back(std::move(update));
    };
    for (const TableUpdate& update : updates) {
        add(update);
    }
    while (!deletedTables.empty()) {
        const auto [table, writer] = std::move(deletedTables.front());
        deletedTables.pop_front();
        for (const TableReference& reference : references) {
            if (reference.target != table) {
                continue;
            }
            if (reference.cascade) {
                add({reference.table, UpdateKind::remove, {}, {}, writer});
            } else if (reference.setNull) {
                add({reference.table, UpdateKind::update, {}, {}, writer});
            }
        }
    }
    return result;
}

}  // namespace kestrova::db
