/*
 * Turns a grid of cells into cached values and keeps that cache in step with edits. A load
 * rebuilds the cell maps and the dependency records, then evaluates the whole grid; an edit walks
 * those records backwards from the changed cells, drops the cached values it reaches and evaluates
 * just those. Evaluation is recursive and pulls: a formula asks for the cells it reads, and a
 * value missing from the cache is computed on the spot. An edit must carry the current revision,
 * which goes up by one after each recalculation.
 */
#include "document/formulas/table_formula_engine.h"

#include <deque>

namespace kestrova::formulas {

// The constructor finishes with a full load, so a constructed engine already holds a value for
// each cell and stands at revision 1. The same limits go to the parser, the evaluator and the
// engine's own depth and range checks.
TableFormulaEngine::TableFormulaEngine(const TableFormulaGrid& grid, std::string tableId,
                                       FormulaLimits limits)
    : tableId_(std::move(tableId)), limits_(limits), parser_(limits), evaluator_(limits) {
    if (trimText(tableId_).empty()) {
        throw FormulaInvalidArgument("Table ID must be nonempty");
    }
    load(grid);
}

// The reference points into the cell map: a later edit of this cell shows through it, and a new
// load invalidates it.
const TableFormulaCell& TableFormulaEngine::cellFor(const std::string& cellId) const {
    const auto it = cells_.find(cellId);
    if (it == cells_.end()) {
        throw FormulaInvalidArgument("Unknown cell", "cellId");
    }
    return it->second;
}

// Recalculating a cell erases its entry first, so the reference must not be kept across an update
// that reaches this cell, or across a load.
const FormulaValue& TableFormulaEngine::valueFor(const std::string& cellId) const {
    const auto it = values_.find(cellId);
    if (it == values_.end()) {
        throw FormulaInvalidArgument("Unknown cell", "cellId");
    }
    return it->second;
}

TableFormulaUpdate TableFormulaEngine::load(const TableFormulaGrid& grid) {
    if (grid.empty() || grid.front().empty()) {
        throw FormulaInvalidArgument("Calculation input must be a nonempty rectangle");
    }
    for (const auto& row : grid) {
        if (row.size() != grid.front().size()) {
            throw FormulaInvalidArgument("Calculation input must be a nonempty rectangle");
        }
    }
    // The new maps are built in locals, so a grid with a blank or repeated ID is rejected before
    // any member has changed.
    std::unordered_map<std::string, TableFormulaCell> cells;
    std::unordered_map<std::string, std::pair<int, int>> positions;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> order;
    for (std::size_t r = 0; r < grid.size(); ++r) {
        rows.emplace_back();
        for (std::size_t c = 0; c < grid[r].size(); ++c) {
            const TableFormulaCell& cell = grid[r][c];
            if (trimText(cell.id).empty() || cells.contains(cell.id)) {
                throw FormulaInvalidArgument("Cell IDs must be nonempty and unique");
            }
            cells.emplace(cell.id, cell);
            positions.emplace(cell.id, std::pair{static_cast<int>(r), static_cast<int>(c)});
            rows.back().push_back(cell.id);
            order.push_back(cell.id);
        }
    }
    // The previous values are set aside for recalculate, which compares them with the new ones to
    // tell which cells changed.
    const auto oldValues = std::move(values_);
    rows_ = std::move(rows);
    order_ = std::move(order);
    cells_ = std::move(cells);
    positions_ = std::move(positions);
    // A parsed formula survives the load only if its cell ID still exists with the same source.
    // Parsing depends on the source alone here, so a cell that merely moved to another row keeps
    // its parse, while its dependencies are registered afresh below.
    std::erase_if(formulas_, [&](const auto& entry) {
        const auto it = cells_.find(entry.first);
        return it == cells_.end() || !it->second.formula ||
               it->second.formula->source != entry.second.source;
    });
    precedents_.clear();
    dependents_.clear();
    // The tree's node numbers follow from the row count, so the index cannot be carried over to a
    // grid of another height.
    ranges_ = RangeIndex(rowCount());
    for (const std::string& id : order_) {
        const TableFormulaCell& cell = cells_.at(id);
        if (!cell.formula) {
            continue;
        }
        if (!formulas_.contains(id)) {
            formulas_.emplace(id, parser_.parse(cell.formula->source));
        }
        registerDependencies(id);
    }
    // Needed before recalculating: valueOf returns whatever is cached without looking further.
    values_.clear();
    return recalculate(order_, oldValues);
}

TableFormulaUpdate TableFormulaEngine::applyCellUpdates(const std::vector<TableFormulaCell>& cells,
                                                        long long revision) {
    // Callers pass the revision they based their edit on. If a load or another edit has been
    // applied since, the numbers differ and nothing is touched.
    if (revision != revision_) {
        throw FormulaStateError("Calculation input revision is stale");
    }
    std::unordered_set<std::string> seen;
    for (const auto& cell : cells) {
        if (!cells_.contains(cell.id) || !seen.insert(cell.id).second) {
            throw FormulaInvalidArgument("Updates require existing, unique cell IDs");
        }
    }
    std::vector<const TableFormulaCell*> changedCells;
    for (const auto& cell : cells) {
        // Compares ID, text and formula, so resending an identical cell costs no evaluation. If
        // nothing differs, the revision stays as it is and the last update becomes empty.
        if (!(cells_.at(cell.id) == cell)) {
            changedCells.push_back(&cell);
        }
    }
    if (changedCells.empty()) {
        lastUpdate_ = {};
        return lastUpdate_;
    }
    // Everything that can see a changed cell, found through the dependencies before the change.
    std::vector<std::string> dirty;
    std::unordered_set<std::string> dirtySet;
    std::deque<std::string> queue;
    for (const auto* cell : changedCells) {
        // Breadth-first walk over readers. If B1 refers to A1 and C1 has a range over B1, editing
        // A1 marks A1, B1 and C1. The set lets a cell into the queue once, which also ends the
        // walk when formulas refer to each other in a circle.
        if (dirtySet.insert(cell->id).second) {
            dirty.push_back(cell->id);
            queue.push_back(cell->id);
        }
    }
    while (!queue.empty()) {
        const std::string id = queue.front();
        queue.pop_front();
        std::vector<std::string> readers;
        if (const auto it = dependents_.find(id); it != dependents_.end()) {
            readers.assign(it->second.begin(), it->second.end());
        }
        // Range readers are not in dependents_, so they are looked up by the cell's position,
        // which is fixed between loads.
        const auto [row, column] = positions_.at(id);
        for (const std::string& reader : ranges_.formulasCovering(row, column)) {
            readers.push_back(reader);
        }
        for (const std::string& reader : readers) {
            if (dirtySet.insert(reader).second) {
                dirty.push_back(reader);
                queue.push_back(reader);
            }
        }
    }
    // Copied now because the dirty values are erased below, before the comparison needs them.
    std::unordered_map<std::string, FormulaValue> oldValues;
    for (const std::string& id : dirty) {
        if (const auto it = values_.find(id); it != values_.end()) {
            oldValues.emplace(id, it->second);
        }
    }
    for (const auto* cell : changedCells) {
        // The old formula's records must go before the new ones are added, since they are found
        // through the old precedents. Records of other formulas reading this cell stay, as those
        // formulas have not changed.
        unregisterDependencies(cell->id);
        cells_[cell->id] = *cell;
        if (!cell->formula) {
            formulas_.erase(cell->id);
        } else {
            formulas_.insert_or_assign(cell->id, parser_.parse(cell->formula->source));
            registerDependencies(cell->id);
        }
    }
    // Only dirty values are dropped; reads of other cells are answered from the cache.
    for (const std::string& id : dirty) {
        values_.erase(id);
    }
    return recalculate(dirty, oldValues);
}

// Expects the dirty cells to have no cached value, and leaves each of them with one. A cell
// without an old value counts as changed, so a first load reports the whole grid.
TableFormulaUpdate TableFormulaEngine::recalculate(
    const std::vector<std::string>& dirty,
    const std::unordered_map<std::string, FormulaValue>& oldValues) {
    // One budget serves the whole pass: the steps are shared by the dirty cells, not granted to
    // each.
    FormulaWorkBudget budget;
    budget.maxSteps = limits_.maxWorkSteps;
    evaluating_.clear();
    evaluated_.clear();
    for (const std::string& id : dirty) {
        // Order does not have to follow the dependencies: a cell already computed for an earlier
        // formula is returned from the cache.
        valueOf(id, budget);
    }
    ++revision_;
    TableFormulaUpdate update;
    update.recalculated.insert(dirty.begin(), dirty.end());
    for (const std::string& id : dirty) {
        const auto old = oldValues.find(id);
        if (old == oldValues.end() || !(old->second == values_.at(id))) {
            update.changed.insert(id);
        }
    }
    update.evaluated = evaluated_;
    lastUpdate_ = update;
    return update;
}

// Returns the cached value or computes and stores it, calling itself through the evaluator for
// each cell a formula reads.
FormulaValue TableFormulaEngine::valueOf(const std::string& id, FormulaWorkBudget& budget) {
    if (const auto it = values_.find(id); it != values_.end()) {
        return it->second;
    }
    // The cell is already being computed further up the call chain, as when A1 reads B1 and B1
    // reads A1. The error is returned but not stored here; the outer call stores the cell's final
    // value.
    if (evaluating_.contains(id)) {
        return FormulaValue::error(FormulaErrorCode::cycle, "Circular cell reference");
    }
    // Bounds the recursion. With a limit of 3, three formulas may be in progress, and an uncached
    // cell read by the third gets the error, even one holding plain text.
    if (static_cast<int>(evaluating_.size()) >= limits_.maxDependencyDepth) {
        return FormulaValue::error(FormulaErrorCode::limit, "Dependency chain is too deep");
    }
    const TableFormulaCell& cell = cells_.at(id);
    const auto parsed = formulas_.find(id);
    if (!cell.formula || parsed == formulas_.end()) {
        FormulaValue value = FormulaValue::fromCellText(cell.text);
        values_.insert_or_assign(id, value);
        return value;
    }
    evaluating_.insert(id);
    evaluated_.insert(id);
    // Takes the ID out again on each way out, including an exception from the evaluator; otherwise
    // a later read would look like a cycle.
    struct Leave {
        std::unordered_set<std::string>& set;
        const std::string& id;
        ~Leave() { set.erase(id); }
    } leave{evaluating_, id};
    const FormulaEvaluator::CellValue read = [this, &budget](int row, int column) {
        return valueOf(rows_[row][column], budget);
    };
    FormulaValue value =
        evaluator_.evaluate(parsed->second, budget, rowCount(), columnCount(), read);
    values_.insert_or_assign(id, value);
    return value;
}

// The formula must already be parsed into formulas_. Single references are recorded in both
// directions, so unregisterDependencies can find its way back; ranges go to the row index instead
// of one entry per cell.
void TableFormulaEngine::registerDependencies(const std::string& id) {
    const ParsedFormula& parsed = formulas_.at(id);
    std::unordered_set<std::string> direct;
    for (const FormulaReference& ref : parsed.references) {
        if (ref.row < rowCount() && ref.column < columnCount()) {
            const std::string& target = rows_[ref.row][ref.column];
            direct.insert(target);
            dependents_[target].insert(id);
        }
    }
    precedents_[id] = std::move(direct);
    for (const FormulaRange& range : parsed.ranges) {
        // A range that reaches past the table or exceeds the cell limit is left out of the index,
        // so edits under it do not mark this formula dirty.
        if (range.maxRow() < rowCount() && range.maxColumn() < columnCount() &&
            range.cellCount() <= limits_.maxRangeCells) {
            ranges_.add(id, range);
        }
    }
}

void TableFormulaEngine::unregisterDependencies(const std::string& id) {
    if (const auto it = precedents_.find(id); it != precedents_.end()) {
        for (const std::string& target : it->second) {
            const auto dep = dependents_.find(target);
            if (dep != dependents_.end()) {
                dep->second.erase(id);
                // Empty sets are removed so the map does not grow with targets nobody reads any
                // more.
                if (dep->second.empty()) {
                    dependents_.erase(dep);
                }
            }
        }
        precedents_.erase(it);
    }
    ranges_.remove(id);
}

void TableFormulaEngine::RangeIndex::add(const std::string& cellId, const FormulaRange& range) {
    if (rowCount_ > 0) {
        visit(1, 0, rowCount_ - 1, cellId, range);
    }
}

// Splits the rows until a node lies wholly inside the range and stores the range there. With 5
// rows, a range over rows 1 to 3 ends up at node 9 (row 1), node 5 (row 2) and node 6 (row 3).
// Children of node n are 2n and 2n + 1. The range must lie within the table's rows, which
// registerDependencies checks.
void TableFormulaEngine::RangeIndex::visit(int node, int lo, int hi, const std::string& cellId,
                                           const FormulaRange& range) {
    if (lo >= range.minRow() && hi <= range.maxRow()) {
        rangesByNode_[node][cellId].push_back(range);
        nodesByCell_[cellId].insert(node);
        return;
    }
    const int mid = (lo + hi) / 2;
    if (mid >= range.minRow()) {
        visit(2 * node, lo, mid, cellId, range);
    }
    if (mid < range.maxRow()) {
        visit(2 * node + 1, mid + 1, hi, cellId, range);
    }
}

void TableFormulaEngine::RangeIndex::remove(const std::string& cellId) {
    const auto it = nodesByCell_.find(cellId);
    if (it == nodesByCell_.end()) {
        return;
    }
    // The reverse map names the nodes holding this formula, so removal need not search the tree;
    // it drops the formula's ranges together.
    for (const int node : it->second) {
        const auto entry = rangesByNode_.find(node);
        if (entry != rangesByNode_.end()) {
            entry->second.erase(cellId);
            if (entry->second.empty()) {
                rangesByNode_.erase(entry);
            }
        }
    }
    nodesByCell_.erase(it);
}

// Walks from the root to the leaf of the row. A range's nodes never overlap, so exactly one of
// them lies on the path of a row it covers. With 5 rows, row 3 visits nodes 1, 3 and 6. Rows come
// from the tree, columns are compared one range at a time.
std::set<std::string> TableFormulaEngine::RangeIndex::formulasCovering(int row, int column) const {
    std::set<std::string> out;
    if (rowCount_ <= 0 || row < 0 || row >= rowCount_) {
        return out;
    }
    int node = 1;
    int lo = 0;
    int hi = rowCount_ - 1;
    while (true) {
        if (const auto entry = rangesByNode_.find(node); entry != rangesByNode_.end()) {
            for (const auto& [cellId, ranges] : entry->second) {
                for (const FormulaRange& range : ranges) {
                    if (column >= range.minColumn() && column <= range.maxColumn()) {
                        out.insert(cellId);
                        break;
                    }
                }
            }
        }
        if (lo == hi) {
            break;
        }
        const int mid = (lo + hi) / 2;
        if (mid < row) {
            node = 2 * node + 1;
            lo = mid + 1;
        } else {
            node = 2 * node;
            hi = mid;
        }
    }
    return out;
}

}  // namespace kestrova::formulas
