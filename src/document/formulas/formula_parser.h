#pragma once
// Parser of the table formula language: A1 references with "$" anchors, ranges, unions,
// arithmetic, comparisons and function calls. Bad input never throws; it yields a parse result
// that carries a FormulaError. Offsets count UTF-16 code units of the source.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/formulas/formula_limits.h"
#include "document/formulas/formula_value.h"

namespace kestrova::formulas {

struct FormulaReference {
    int row = 0;     // zero-based
    int column = 0;  // zero-based
    int start = 0;
    int end = 0;
    bool absoluteRow = false;
    bool absoluteColumn = false;
    bool operator==(const FormulaReference&) const = default;
};

struct FormulaRange {
    FormulaReference first;
    FormulaReference last;
    int minRow() const { return std::min(first.row, last.row); }
    int maxRow() const { return std::max(first.row, last.row); }
    int minColumn() const { return std::min(first.column, last.column); }
    int maxColumn() const { return std::max(first.column, last.column); }
    long long cellCount() const {
        return (static_cast<long long>(maxRow()) - minRow() + 1) *
               (static_cast<long long>(maxColumn()) - minColumn() + 1);
    }
    bool operator==(const FormulaRange&) const = default;
};

struct FormulaExpression {
    enum class Kind { literal, cell, range, unionList, group, unary, binary, call };
    Kind kind = Kind::literal;
    int start = 0;
    int end = 0;
    FormulaValue value;          // literal
    FormulaReference reference;  // cell
    FormulaRange range;          // range
    std::string op;              // unary ("+", "-", "%") and binary operators
    std::string name;            // call, upper case
    // Union members, the group's expression, the operand, left and right, or the arguments.
    std::vector<std::unique_ptr<FormulaExpression>> children;
};

struct ParsedFormula {
    std::string source;
    std::shared_ptr<const FormulaExpression> expression;  // none when the source did not parse
    std::optional<FormulaError> error;
    std::vector<FormulaReference> references;  // pre-order
    std::vector<FormulaRange> ranges;          // pre-order
};

enum class FormulaTokenKind { number, string, identifier, reference, error, symbol, end };

struct FormulaToken {
    FormulaTokenKind kind = FormulaTokenKind::end;
    std::string text;
    int start = 0;
    int end = 0;
};

// Raised inside the formula stack; the reference rewriter catches it from the two calls below.
struct FormulaParseFailure {
    FormulaError error;
};

// Strict mode raises at the first lexical error; the lenient mode used by reference rewriting
// raises only "Too many formula tokens" and turns other problems into tokens.
std::vector<FormulaToken> tokenizeFormula(std::u16string_view source, const FormulaLimits& limits,
                                          bool forReferenceTransform = false);
FormulaReference parseReferenceToken(const FormulaToken& token);

class FormulaParser {
  public:
    explicit FormulaParser(FormulaLimits limits = kDefaultFormulaLimits) : limits_(limits) {}
    ParsedFormula parse(std::string_view source) const;

  private:
    FormulaLimits limits_;
};

}  // namespace kestrova::formulas
