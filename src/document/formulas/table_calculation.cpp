/*
 * Keeps computed table values in step with the note by comparing each new table node with what its
 * engine last saw. The controller matches tables to sessions by identity, lets each session choose
 * between a full reload and an update of single cells, and drops sessions whose table is gone.
 * After an edit it first decides from the events whether a table can be involved at all. Its list
 * of sessions is the shared state: an empty list is taken to mean that the document had no table
 * at the last sync.
 */
#include "document/formulas/table_calculation.h"

#include <algorithm>
#include <set>

namespace kestrova::formulas {

// The engine and the id grid read the table before node_ takes the pointer over. The members are
// initialized in the order of their declaration, so node_ has to stay the last one.
TableCalculationSession::TableCalculationSession(BlockPtr table, FormulaLimits limits)
    : engine_(formulaCellGrid(*table), tableIdentity(*table), limits),
      cellIds_(tableCellIdGrid(*table)),
      node_(std::move(table)) {}

std::optional<TableFormulaUpdate> TableCalculationSession::sync(const BlockPtr& table) {
    if (tableIdentity(*table) != identity()) {
        throw FormulaInvalidArgument("A calculation session cannot change table identity");
    }
    // The same node pointer counts as unchanged content, which spares building the grids.
    if (table == node_) {
        return std::nullopt;
    }
    auto grid = formulaCellGrid(*table);
    auto ids = tableCellIdGrid(*table);
    // The id grid holds shape and order as well, so an inserted row or two swapped cells also lead
    // to a reload.
    if (ids != cellIds_) {
        // The engine goes first and the members follow, so a load that throws leaves the old ids
        // and node in place.
        auto update = engine_.load(grid);
        cellIds_ = std::move(ids);
        node_ = table;
        return update;
    }
    std::vector<TableFormulaCell> changed;
    for (auto& row : grid) {
        for (auto& cell : row) {
            if (!engine_.containsCell(cell.id)) {
                throw FormulaInvalidArgument("Unknown cell", "cellId");
            }
            const auto& current = engine_.cellFor(cell.id);
            if (current.text != cell.text || current.formula != cell.formula) {
                changed.push_back(std::move(cell));
            }
        }
    }
    // The node can be new while every text and formula is the same. It is still remembered, so the
    // next call with it returns at the pointer test.
    if (changed.empty()) {
        node_ = table;
        return std::nullopt;
    }
    auto update = engine_.applyCellUpdates(changed, engine_.revision());
    node_ = table;
    return update;
}

// Checks all identities before touching a session, so a duplicate throws with the sessions as they
// were. A table seen for the first time always has an entry in the result, a known one only when
// its sync reports an update.
std::map<std::string, TableFormulaUpdate> TableCalculationController::syncDocument(
    const std::vector<BlockPtr>& tables) {
    std::vector<std::pair<std::string, BlockPtr>> mapped;
    std::set<std::string> seen;
    for (const auto& table : tables) {
        std::string identity = tableIdentity(*table);
        if (!seen.insert(identity).second) {
            throw FormulaInvalidArgument("Table identities must be unique in a document");
        }
        mapped.emplace_back(std::move(identity), table);
    }
    std::map<std::string, TableFormulaUpdate> result;
    for (const auto& [identity, table] : mapped) {
        if (auto* session = sessionFor(identity)) {
            if (auto update = session->sync(table)) {
                result.emplace(identity, std::move(*update));
            }
            continue;
        }
        auto session = std::make_unique<TableCalculationSession>(table, limits_);
        result.emplace(identity, session->engine().lastUpdate());
        sessions_.emplace_back(identity, std::move(session));
    }
    // Sessions of tables absent from this call end here, and pointers obtained from sessionFor for
    // them become invalid. The order of the remaining ones is kept.
    std::erase_if(sessions_, [&](const auto& entry) { return !seen.contains(entry.first); });
    return result;
}

std::map<std::string, TableFormulaUpdate> TableCalculationController::syncDocument(
    const thought_editor::Document& document) {
    std::vector<BlockPtr> tables;
    for (const auto& block : document.blocks()) {
        if (block->kind == thought_editor::BlockKind::Table) {
            tables.push_back(block);
        }
    }
    return syncDocument(tables);
}

std::map<std::string, TableFormulaUpdate> TableCalculationController::syncAfterEdit(
    const thought_editor::Document& document,
    const std::vector<thought_editor::ChangeEvent>& events,
    std::span<const thought_editor::InsertedRun> runs) {
    using thought_editor::ChangeType;
    // With a session present, even a removal matters because its session may have to go, so the
    // whole document is compared.
    if (!sessions_.empty()) {
        return syncDocument(document);
    }
    // A run's blocks are known to hold a table or not; a later change of one is an event of
    // its own. A removal takes no table from a document that held none.
    bool table = false;
    forEachEventOutsideRuns(
        events, runs,
        [&](const thought_editor::InsertedRun& run) {
            table = table || run.anyTable;
            return !run.anyTable;
        },
        [&](const thought_editor::ChangeEvent& e) {
            if (table) {
                return false;
            }
            if (e.type != ChangeType::NodeInserted && e.type != ChangeType::NodeChanged) {
                return true;
            }
            // The index is used only if the block there still has the event's id. After a block
            // went in at 3 and another at 0, the first sits at 4, so it is looked up by id. A
            // block that no longer exists gives null and counts as no table.
            const auto block = e.index < document.size() && document.at(e.index)->id == e.nodeId
                                   ? document.at(e.index)
                                   : document.byId(e.nodeId);
            table = block && block->kind == thought_editor::BlockKind::Table;
            return !table;
        });
    if (table) {
        return syncDocument(document);
    }
    return {};
}

// Null when the identity has no session. The session is held through a unique_ptr, so the pointer
// stays valid while the list grows, until syncDocument drops the session or clear runs.
TableCalculationSession* TableCalculationController::sessionFor(const std::string& identity) {
    auto it = std::find_if(sessions_.begin(), sessions_.end(),
                           [&](const auto& entry) { return entry.first == identity; });
    return it == sessions_.end() ? nullptr : it->second.get();
}

// Afterwards syncAfterEdit takes the document for one without tables, so tables already in it need
// a syncDocument call to get sessions again.
void TableCalculationController::clear() {
    sessions_.clear();
}

std::vector<std::string> TableCalculationController::identities() const {
    std::vector<std::string> out;
    for (const auto& entry : sessions_) {
        out.push_back(entry.first);
    }
    return out;
}

}  // namespace kestrova::formulas
