/*
 * Walks a parsed formula tree and reduces it to one value, reading cells through a callback. Each
 * node yields either a value, an unread range or a list of union members; operators demand a
 * single value, while aggregate functions stream through all three forms. Ordinary failures travel
 * upward as error values, so the first one met in evaluation order usually becomes the result.
 * Exhausted limits are thrown instead, and turned into an error value at the public entry point.
 * Step and nesting counters live in the caller's budget, so a callback that evaluates another
 * formula with that budget keeps adding to them.
 */
#include "document/formulas/formula_evaluator.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace kestrova::formulas {

namespace {

using Kind = FormulaExpression::Kind;

// Thrown from any depth to abandon the whole formula at once. An error value would not do, because
// COUNT or an untaken path could let the walk carry on; FormulaEvaluator::evaluate catches it.
struct EvaluationLimit {};

// The lowest address this thread's stack may reach before an evaluation gives up. The node and
// chain limits bound the depth, but how much stack a level takes depends on the build (the
// sanitizers' frames are many times larger), so the stack itself is checked as well; what is
// kept below the floor holds the unwinding and the caller's own frames.
const char* stackFloor() {
    // Computed once per thread, since each thread has its own stack. A null result means the
    // bounds are unknown, and no frame address compares below null, so the check then never
    // triggers.
    thread_local const char* const floor = [] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) {
            return static_cast<const char*>(nullptr);
        }
        void* low = nullptr;
        std::size_t size = 0;
        const bool known = pthread_attr_getstack(&attr, &low, &size) == 0 && low != nullptr;
        pthread_attr_destroy(&attr);
        if (!known) {
            return static_cast<const char*>(nullptr);
        }
        // Small stacks give up a quarter, larger ones a flat 256 KiB: a 512 KiB stack reserves 128
        // KiB, an 8 MiB stack reserves 256 KiB.
        return static_cast<const char*>(low) + std::min<std::size_t>(size / 4, 256 * 1024);
    }();
    return floor;
}

struct FunctionInfo {
    int minArguments;
    int maxArguments;  // -1: no upper bound
};

// Keys are upper case and the lookup is case-sensitive; the parser upper-cases call names before
// they get here. A name added here without its own branch in call() would be computed as SUM.
const std::map<std::string, FunctionInfo, std::less<>>& functionTable() {
    static const std::map<std::string, FunctionInfo, std::less<>> table = {
        {"SUM", {1, -1}}, {"AVERAGE", {1, -1}}, {"AVG", {1, -1}},    {"MIN", {1, -1}},
        {"MAX", {1, -1}}, {"COUNT", {1, -1}},   {"COUNTA", {1, -1}}, {"IF", {2, 3}},
        {"ABS", {1, 1}},  {"ROUND", {2, 2}},    {"ROUNDUP", {2, 2}}, {"ROUNDDOWN", {2, 2}},
    };
    return table;
}

// Keeps infinities and NaN out of formula values. For example 1e308 * 10 overflows to infinity,
// and a negative base with a fractional exponent gives NaN; both become number errors.
FormulaValue finite(double x) {
    return std::isfinite(x) ? FormulaValue::number(x)
                            : FormulaValue::error(FormulaErrorCode::number, "Nonfinite result");
}

// The intermediate result of one node: a value, a range, or the members of a union.
struct Datum {
    // At most one of the three forms is filled. Readers test value first, then range, and treat
    // whatever is left as a member list.
    std::optional<FormulaValue> value;
    std::optional<FormulaRange> range;
    std::vector<Datum> members;
    // True when the value was read from a cell rather than written or computed in the formula.
    // Aggregate::add skips nonnumeric cells but tries to convert direct arguments.
    bool fromReference = false;
};

struct Aggregate {
    // A view of the call node's name, so the node must outlive the aggregate.
    std::string_view name;
    double sum = 0;
    long long count = 0;
    std::optional<double> min;
    std::optional<double> max;

    // Returns an error that ends the call, or none.
    std::optional<FormulaValue> add(const FormulaValue& v, bool fromReference) {
        // Tested before anything else, so an error in a cell ends even COUNT and COUNTA instead of
        // being skipped or counted.
        if (v.isError()) {
            return v;
        }
        // COUNTA takes any nonempty value, text included, so it must finish before the numeric
        // filtering below.
        if (name == "COUNTA") {
            if (!v.isEmpty()) {
                ++count;
            }
            return std::nullopt;
        }
        // Text or a boolean in a referenced cell is passed over, while the same thing given as a
        // direct argument goes on to conversion.
        if (v.isEmpty() || (fromReference && !v.isNumber())) {
            return std::nullopt;
        }
        const FormulaValue n = toFormulaNumber(v);
        if (n.isError()) {
            // A direct argument that is not a number is merely not counted by COUNT; for the other
            // functions it is the result of the call.
            if (name == "COUNT") {
                return std::nullopt;
            }
            return n;
        }
        const double x = n.asNumber();
        sum += x;
        ++count;
        min = min ? std::min(*min, x) : x;
        max = max ? std::max(*max, x) : x;
        return std::nullopt;
    }
};

class Evaluation {
  public:
    // The callback, limits and budget are kept by reference, so an Evaluation must not outlive the
    // call that creates it.
    Evaluation(int rows, int columns, const FormulaEvaluator::CellValue& cellValue,
               const FormulaLimits& limits, FormulaWorkBudget& budget)
        : rows_(rows), columns_(columns), cellValue_(cellValue), limits_(limits), budget_(budget) {}

    Datum evaluate(const FormulaExpression& node) {
        // Charged before the depth counters move, so a throw here leaves them balanced.
        spend();
        ++depth_;
        ++budget_.nesting;
        // Restores both counters on return and on a throw. The budget outlives this formula, so a
        // missed decrement of nesting would eat into the depth left for later formulas.
        struct DepthGuard {
            int& d;
            int& shared;
            ~DepthGuard() {
                --d;
                --shared;
            }
        } guard{depth_, budget_.nesting};
        // Three separate bounds: depth within this formula, depth across formulas that read one
        // another, and actual stack use. The frame comparison relies on the stack growing
        // downward.
        if (depth_ > limits_.maxEvaluationDepth || budget_.nesting > budget_.maxNesting ||
            static_cast<const char*>(__builtin_frame_address(0)) < stackFloor()) {
            throw EvaluationLimit{};
        }
        switch (node.kind) {
            case Kind::literal:
                return Datum{node.value, std::nullopt, {}, false};
            case Kind::cell: {
                const FormulaReference& r = node.reference;
                // Upholds the promise that the callback sees only indices inside the table.
                if (r.row >= 0 && r.row < rows_ && r.column >= 0 && r.column < columns_) {
                    return Datum{cellValue_(r.row, r.column), std::nullopt, {}, true};
                }
                return Datum{FormulaValue::error(FormulaErrorCode::reference,
                                                 "Cell is outside this table", r.start),
                             std::nullopt,
                             {},
                             false};
            }
            case Kind::range: {
                const FormulaRange& g = node.range;
                const bool inside = g.minRow() >= 0 && g.minColumn() >= 0 && g.maxRow() < rows_ &&
                                    g.maxColumn() < columns_;
                if (!inside) {
                    return Datum{FormulaValue::error(FormulaErrorCode::reference,
                                                     "Range is outside this table", node.start),
                                 std::nullopt,
                                 {},
                                 false};
                }
                // A range is checked but not read here. Its cells are fetched and charged in
                // visit(), so a range used where a single value is needed costs one step.
                if (g.cellCount() > limits_.maxRangeCells) {
                    throw EvaluationLimit{};
                }
                return Datum{std::nullopt, g, {}, true};
            }
            case Kind::unionList: {
                Datum d;
                d.fromReference = true;
                // An error inside a member stays in that member and surfaces only when visit()
                // reaches it.
                for (const auto& m : node.children) {
                    d.members.push_back(evaluate(*m));
                }
                return d;
            }
            case Kind::group:
                // Passes the result through unchanged, so (A1) still counts as a reference and
                // (A1:B2) is still a range.
                return evaluate(*node.children.front());
            case Kind::unary:
                return Datum{unary(node), std::nullopt, {}, false};
            case Kind::binary:
                return Datum{binary(node), std::nullopt, {}, false};
            case Kind::call:
                return Datum{call(node), std::nullopt, {}, false};
        }
        return Datum{};
    }

    // Evaluates a node where exactly one value is needed. Ranges and unions are refused rather
    // than reduced to one of their cells, so =A1:A3 gives a value error.
    FormulaValue scalar(const FormulaExpression& node) {
        Datum d = evaluate(node);
        if (!d.value) {
            return FormulaValue::error(FormulaErrorCode::value,
                                       "A range cannot be used as a scalar");
        }
        return std::move(*d.value);
    }

  private:
    void spend() {
        // Exactly maxSteps steps succeed and the next one throws. The count is never rolled back,
        // so once a budget is spent, further evaluations on it hit the limit at their first node.
        if (++budget_.usedSteps > budget_.maxSteps) {
            throw EvaluationLimit{};
        }
    }

    FormulaValue unary(const FormulaExpression& node) {
        // Even a plain + converts its operand, so the result is a number or an error.
        const FormulaValue n = toFormulaNumber(scalar(*node.children.front()));
        if (n.isError()) {
            return n;
        }
        const double x = n.asNumber();
        return finite(node.op == "-" ? -x : node.op == "%" ? x / 100 : x);
    }

    FormulaValue binary(const FormulaExpression& node) {
        FormulaValue left = scalar(*node.children[0]);
        // The left error wins, and the right operand is then neither evaluated nor charged.
        if (left.isError()) {
            return left;
        }
        FormulaValue right = scalar(*node.children[1]);
        if (right.isError()) {
            return right;
        }
        const std::string& op = node.op;
        if (op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=") {
            // Comparisons work on the unconverted values, so they must come before the numeric
            // conversion, which could turn text into an error.
            const int c = compareFormulaValues(left, right);
            const bool r = op == "="    ? c == 0
                           : op == "<>" ? c != 0
                           : op == "<"  ? c < 0
                           : op == "<=" ? c <= 0
                           : op == ">"  ? c > 0
                                        : c >= 0;
            return FormulaValue::boolean(r);
        }
        const FormulaValue a = toFormulaNumber(left);
        if (a.isError()) {
            return a;
        }
        const FormulaValue b = toFormulaNumber(right);
        if (b.isError()) {
            return b;
        }
        const double x = a.asNumber();
        const double y = b.asNumber();
        if (op == "+") {
            return finite(x + y);
        }
        if (op == "-") {
            return finite(x - y);
        }
        if (op == "*") {
            return finite(x * y);
        }
        if (op == "/") {
            // Caught ahead of the division so that the result is a division error, not the number
            // error finite() would give. Negative zero compares equal to 0 and is caught too.
            if (y == 0) {
                return FormulaValue::error(FormulaErrorCode::divisionByZero, "Division by zero");
            }
            return finite(x / y);
        }
        // The parser builds binary nodes only for operators with a binding power, so ^ is what
        // remains here.
        return finite(std::pow(x, y));
    }

    // Visits the values of an argument depth-first, ranges cell by cell, without building lists.
    std::optional<FormulaValue> visit(const Datum& root, Aggregate& agg) {
        // Holds pointers into root, which stays untouched during the walk. The explicit stack
        // keeps nested unions from using call stack.
        std::vector<const Datum*> stack{&root};
        while (!stack.empty()) {
            const Datum* d = stack.back();
            stack.pop_back();
            if (d->value) {
                if (auto err = agg.add(*d->value, d->fromReference)) {
                    return err;
                }
            } else if (d->range) {
                const FormulaRange& g = *d->range;
                for (int r = g.minRow(); r <= g.maxRow(); ++r) {
                    for (int c = g.minColumn(); c <= g.maxColumn(); ++c) {
                        // Each cell costs a step on top of the nodes: SUM(A1:B3) spends one for
                        // the call, one for the range and six for the cells, eight in all, before
                        // any work done by formulas in those cells.
                        spend();
                        if (auto err = agg.add(cellValue_(r, c), true)) {
                            return err;
                        }
                    }
                }
            } else {
                // Pushed in reverse so members pop in written order, which makes the first written
                // error the one reported.
                for (auto it = d->members.rbegin(); it != d->members.rend(); ++it) {
                    stack.push_back(&*it);
                }
            }
        }
        return std::nullopt;
    }

    FormulaValue call(const FormulaExpression& node) {
        const std::string& name = node.name;
        // Name and argument count are settled before any argument is evaluated, so a bad call
        // costs only its own step.
        const auto found = functionTable().find(name);
        if (found == functionTable().end()) {
            return FormulaValue::error(FormulaErrorCode::name, "Unknown function " + name,
                                       node.start);
        }
        const int argc = static_cast<int>(node.children.size());
        const FunctionInfo& info = found->second;
        if (argc < info.minArguments || (info.maxArguments >= 0 && argc > info.maxArguments)) {
            return FormulaValue::error(FormulaErrorCode::value, "Wrong argument count for " + name,
                                       node.start);
        }
        const auto& args = node.children;
        // Only the chosen branch is evaluated, so an error in the other one never shows and spends
        // no steps.
        if (name == "IF") {
            const FormulaValue cond = toFormulaBoolean(scalar(*args[0]));
            if (cond.isError()) {
                return cond;
            }
            if (cond.asBoolean()) {
                return scalar(*args[1]);
            }
            // Without a third argument a false condition yields FALSE, not an empty value.
            return argc == 3 ? scalar(*args[2]) : FormulaValue::boolean(false);
        }
        if (name == "ABS") {
            const FormulaValue n = toFormulaNumber(scalar(*args[0]));
            return n.isError() ? n : FormulaValue::number(std::fabs(n.asNumber()));
        }
        // The prefix covers ROUND, ROUNDUP and ROUNDDOWN; the table lookup above has already
        // rejected other names starting this way.
        if (name.starts_with("ROUND")) {
            const FormulaValue n = toFormulaNumber(scalar(*args[0]));
            if (n.isError()) {
                return n;
            }
            const FormulaValue digits = toFormulaNumber(scalar(*args[1]));
            if (digits.isError()) {
                return digits;
            }
            const double d = digits.asNumber();
            // Rejects fractions such as 1.5 and bounds the value, which also keeps the cast to int
            // below well defined.
            if (d != std::floor(d) || d < -308 || d > 308) {
                return FormulaValue::error(FormulaErrorCode::number,
                                           name + " digits must be an integer from -308 to 308");
            }
            const FormulaRounding rule = name == "ROUND"     ? FormulaRounding::halfAwayFromZero
                                         : name == "ROUNDUP" ? FormulaRounding::awayFromZero
                                                             : FormulaRounding::towardZero;
            return finite(roundDecimal(n.asNumber(), static_cast<int>(d), rule));
        }
        // The remaining functions share one pass that gathers sum, count, minimum and maximum; the
        // name picks which to return.
        Aggregate agg;
        agg.name = name;
        for (const auto& arg : args) {
            // Arguments are evaluated and consumed one at a time, so an error stops the call
            // before later arguments are touched.
            const Datum d = evaluate(*arg);
            if (auto err = visit(d, agg)) {
                return *err;
            }
        }
        if (name == "COUNT" || name == "COUNTA") {
            return FormulaValue::number(static_cast<double>(agg.count));
        }
        if (name == "MIN") {
            // With no numbers at all, as over empty cells, MIN and MAX return 0.
            return FormulaValue::number(agg.min.value_or(0));
        }
        if (name == "MAX") {
            return FormulaValue::number(agg.max.value_or(0));
        }
        if (name == "AVERAGE" || name == "AVG") {
            // Avoids 0/0 when nothing numeric was found, and reports it as a division error.
            if (agg.count == 0) {
                return FormulaValue::error(FormulaErrorCode::divisionByZero,
                                           name + " has no numeric values");
            }
            return finite(agg.sum / static_cast<double>(agg.count));
        }
        return finite(agg.sum);
    }

    int rows_;
    int columns_;
    const FormulaEvaluator::CellValue& cellValue_;
    const FormulaLimits& limits_;
    FormulaWorkBudget& budget_;
    // Depth within this formula only; budget_.nesting counts across formulas.
    int depth_ = 0;
};

}  // namespace

FormulaValue FormulaEvaluator::evaluate(const ParsedFormula& parsed, FormulaWorkBudget& budget,
                                        int rowCount, int columnCount,
                                        const CellValue& cellValue) const {
    // A failed parse leaves expression null, so this return has to precede the dereference below.
    if (parsed.error) {
        return *parsed.error;
    }
    Evaluation evaluation(rowCount, columnCount, cellValue, limits_, budget);
    try {
        return evaluation.scalar(*parsed.expression);
    } catch (const EvaluationLimit&) {
        return FormulaValue::error(FormulaErrorCode::limit, "Calculation limit exceeded");
    }
}

}  // namespace kestrova::formulas
