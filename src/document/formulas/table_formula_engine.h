#pragma once
// Computes the values of one table: parses each formula cell once per source, records which
// cells each formula reads (single references directly, ranges in a row segment tree) and after
// an edit recomputes only what can be affected. Single-threaded; also used by the assistant's
// table check through a throw-away instance.

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/formulas/formula_evaluator.h"

namespace kestrova::formulas {

// A caller passed something the engine cannot take; `argument` names it when one is to blame.
class FormulaInvalidArgument : public std::invalid_argument {
  public:
    explicit FormulaInvalidArgument(const std::string& message, std::string argument = {})
        : std::invalid_argument(message), argument_(std::move(argument)) {}
    const std::string& argument() const { return argument_; }

  private:
    std::string argument_;
};

// A call that does not fit the engine's current state (a stale revision).
class FormulaStateError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// The formula stored with a cell; two are equal when their sources are.
struct TableCellFormula {
    std::string source;

    // The checked way to make one from user text.
    static TableCellFormula create(std::string source) {
        if (source.empty() || source.front() != '=') {
            throw FormulaInvalidArgument("Must begin with =", "source");
        }
        return TableCellFormula{std::move(source)};
    }
    bool operator==(const TableCellFormula&) const = default;
};

struct TableFormulaCell {
    std::string id;
    std::string text;  // the formula's source for a formula cell
    std::optional<TableCellFormula> formula;
    bool operator==(const TableFormulaCell&) const = default;
};

using TableFormulaGrid = std::vector<std::vector<TableFormulaCell>>;

struct TableFormulaUpdate {
    std::set<std::string> recalculated;
    std::set<std::string> changed;
    std::set<std::string> evaluated;
};

class TableFormulaEngine {
  public:
    TableFormulaEngine(const TableFormulaGrid& grid, std::string tableId,
                       FormulaLimits limits = kDefaultFormulaLimits);

    TableFormulaUpdate load(const TableFormulaGrid& grid);
    TableFormulaUpdate applyCellUpdates(const std::vector<TableFormulaCell>& cells,
                                        long long revision);

    const std::string& tableId() const { return tableId_; }
    long long revision() const { return revision_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    int columnCount() const { return rows_.empty() ? 0 : static_cast<int>(rows_.front().size()); }
    bool containsCell(const std::string& cellId) const { return cells_.contains(cellId); }
    const TableFormulaCell& cellFor(const std::string& cellId) const;
    const FormulaValue& valueFor(const std::string& cellId) const;
    const std::unordered_map<std::string, FormulaValue>& values() const { return values_; }
    const std::unordered_map<std::string, ParsedFormula>& formulas() const { return formulas_; }
    const TableFormulaUpdate& lastUpdate() const { return lastUpdate_; }

  private:
    // Which formula cells read which ranges, as a segment tree over the rows.
    class RangeIndex {
      public:
        explicit RangeIndex(int rowCount = 0) : rowCount_(rowCount) {}
        void add(const std::string& cellId, const FormulaRange& range);
        void remove(const std::string& cellId);
        std::set<std::string> formulasCovering(int row, int column) const;

      private:
        void visit(int node, int lo, int hi, const std::string& cellId, const FormulaRange& range);
        int rowCount_;
        std::unordered_map<int, std::map<std::string, std::vector<FormulaRange>>> rangesByNode_;
        std::unordered_map<std::string, std::set<int>> nodesByCell_;
    };

    void registerDependencies(const std::string& id);
    void unregisterDependencies(const std::string& id);
    TableFormulaUpdate recalculate(const std::vector<std::string>& dirty,
                                   const std::unordered_map<std::string, FormulaValue>& oldValues);
    FormulaValue valueOf(const std::string& id, FormulaWorkBudget& budget);

    std::string tableId_;
    FormulaLimits limits_;
    FormulaParser parser_;
    FormulaEvaluator evaluator_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<std::string> order_;  // row-major ids of the last load
    std::unordered_map<std::string, TableFormulaCell> cells_;
    std::unordered_map<std::string, std::pair<int, int>> positions_;
    std::unordered_map<std::string, ParsedFormula> formulas_;
    std::unordered_map<std::string, FormulaValue> values_;
    std::unordered_map<std::string, std::unordered_set<std::string>> precedents_;
    std::unordered_map<std::string, std::set<std::string>> dependents_;
    RangeIndex ranges_;
    std::unordered_set<std::string> evaluating_;
    std::set<std::string> evaluated_;
    long long revision_ = 0;
    TableFormulaUpdate lastUpdate_;
};

}  // namespace kestrova::formulas
