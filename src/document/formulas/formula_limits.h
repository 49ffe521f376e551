#pragma once
// Bounds that keep parsing, evaluation and recalculation of table formulas finite whatever a
// table holds. One default record is shared by every part of the formula stack.

namespace kestrova::formulas {

struct FormulaLimits {
    int maxSourceLength = 8192;
    int maxTokens = 2048;
    int maxParseDepth = 64;
    int maxEvaluationDepth = 128;
    int maxDependencyDepth = 128;
    int maxRangeCells = 100000;
    int maxWorkSteps = 200000;
};

inline constexpr FormulaLimits kDefaultFormulaLimits{};

}  // namespace kestrova::formulas
