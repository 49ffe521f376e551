#include "db/query/table_update.h"

#include <algorithm>
#include <deque>

namespace kestrova::db {

std::vector<TableUpdate> propagateUpdates(const std::vector<TableUpdate>& updates,
                                          const std::vector<TableReference>& references) {
    std::vector<TableUpdate> result;
    std::deque<std::string> deletedTables;
    const auto add = [&](TableUpdate update) {
        if (std::find(result.begin(), result.end(), update) != result.end()) {
            return;
        }
        if (update.kind == UpdateKind::remove || update.kind == UpdateKind::unknown) {
            deletedTables.push_back(update.table);
        }
        result.push_back(std::move(update));
    };
    for (const TableUpdate& update : updates) {
        add(update);
    }
    while (!deletedTables.empty()) {
        const std::string table = std::move(deletedTables.front());
        deletedTables.pop_front();
        for (const TableReference& reference : references) {
            if (reference.target != table) {
                continue;
            }
            if (reference.cascade) {
                add({reference.table, UpdateKind::remove});
            } else if (reference.setNull) {
                add({reference.table, UpdateKind::update});
            }
        }
    }
    return result;
}

}  // namespace kestrova::db
