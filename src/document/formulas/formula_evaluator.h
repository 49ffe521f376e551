#pragma once
// Evaluates one parsed table formula against cell values supplied by the caller, under a depth
// limit and a work budget shared by a whole recalculation. Data problems become error values.

#include <functional>

#include "document/formulas/formula_parser.h"

namespace kestrova::formulas {

// Shared by every evaluation of one recalculation: one step per node and per range cell.
// `nesting` counts node evaluations open on the stack across formulas that read each other:
// the per-formula and per-chain depth limits multiply to more than a thread's stack can hold,
// so the whole chain is bounded as well.
struct FormulaWorkBudget {
    long long maxSteps = kDefaultFormulaLimits.maxWorkSteps;
    long long usedSteps = 0;
    int nesting = 0;
    int maxNesting = 1024;
};

class FormulaEvaluator {
  public:
    using CellValue = std::function<FormulaValue(int row, int column)>;

    explicit FormulaEvaluator(FormulaLimits limits = kDefaultFormulaLimits) : limits_(limits) {}

    // The callback is called with indices inside the table only; it may evaluate other formulas
    // that spend from the same budget.
    FormulaValue evaluate(const ParsedFormula& parsed, FormulaWorkBudget& budget, int rowCount,
                          int columnCount, const CellValue& cellValue) const;

  private:
    FormulaLimits limits_;
};

}  // namespace kestrova::formulas
