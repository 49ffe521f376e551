#pragma once
// The inline calculator: evaluates the arithmetic a user types into a note or a table cell and
// turns one line into at most one answer (an expression value, a solved equation, a unit or a
// fixed-rate currency conversion). Pure functions, no state between calls.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::calculator {

enum class InlineCalculatorAngleMode { degrees, radians };
// Whether the editor shows an answer as a suggestion, writes it at once, or not at all.
enum class InlineCalculatorMode { off, suggest, insert };
// What Shift+Enter does with a suggestion: append " = value" or replace the expression.
enum class InlineCalculatorShiftEnterMode { append, replace };

struct InlineCalculatorSettings {
    InlineCalculatorMode mode = InlineCalculatorMode::suggest;
    InlineCalculatorAngleMode angleMode = InlineCalculatorAngleMode::degrees;
    InlineCalculatorShiftEnterMode shiftEnterMode = InlineCalculatorShiftEnterMode::append;
    bool enableUnitConversion = true;
    bool enableCurrencyConversion = true;
};

struct InlineCalculatorResult {
    std::string displayText;  // appended after the caret
    std::string valueText;    // replaces the expression
    std::string expression;   // the candidate text that produced the answer
    std::string key;          // identity of the answer, so it is not written twice in a row
    bool operator==(const InlineCalculatorResult&) const = default;
};

using CalculatorVariables = std::map<std::string, double, std::less<>>;

class InlineCalculatorEngine {
  public:
    // The value when the whole text parses and is finite; none otherwise. Never throws.
    static std::optional<double> evaluateExpression(std::string_view text,
                                                    const CalculatorVariables& variables,
                                                    InlineCalculatorAngleMode angleMode);

    // One answer for the current line up to the caret, given the earlier lines (oldest first).
    static std::optional<InlineCalculatorResult> evaluate(
        const std::vector<std::string>& earlierLines, std::string_view line,
        const InlineCalculatorSettings& settings);

    static std::vector<std::string> candidateExpressions(std::string_view line);
    static CalculatorVariables collectVariables(const std::vector<std::string>& earlierLines,
                                                const InlineCalculatorSettings& settings);
    static std::optional<std::pair<std::string, std::string>> splitAmountAndUnit(
        std::string_view text);
    static std::optional<std::pair<double, std::string>> convertUnits(std::string_view from,
                                                                      std::string_view to,
                                                                      double value);
    static std::string normalizeUnitKey(std::string_view text);
    static std::optional<std::string> resolveCurrency(std::string_view text);
    static std::optional<double> convertCurrency(std::string_view from, std::string_view to,
                                                 double amount);
    template <typename F>
    static std::optional<double> solveForUnknown(F&& f);
    static double snapToInteger(double x);
};

// Display text of a calculator value: fixed with up to 10 decimals, else "1.234568e+10".
std::string formatCalculatorNumber(double x);
// Fixed-point text; trailing zeros trimmed unless `fixedDigits` is given. From 1e21 on the
// shortest exponential form, untrimmed.
std::string formatFixedTrimmed(double x, int defaultDigits,
                               std::optional<int> fixedDigits = std::nullopt);
std::string formatConvertedAmount(double x, std::optional<int> fixedDigits = std::nullopt);
std::string trimTrailingZeros(std::string text);

template <typename F>
std::optional<double> InlineCalculatorEngine::solveForUnknown(F&& f) {
    auto isFinite = [](double v) { return v == v && v - v == 0; };
    // Newton's method from 0 first.
    double x = 0;
    for (int i = 0; i < 32; ++i) {
        const double y = f(x);
        if (!isFinite(y)) {
            break;
        }
        if ((y < 0 ? -y : y) < 1e-9) {
            return x;
        }
        const double slope = (f(x + 1e-6) - y) / 1e-6;
        if (!isFinite(slope) || (slope < 0 ? -slope : slope) < 1e-12) {
            break;
        }
        x = x - y / slope;
        if (!isFinite(x)) {
            break;
        }
    }
    // Then a scan of [-1e6, 1e6] for a sign change, refined by bisection.
    double previousX = -1000000;
    double previousY = f(previousX);
    for (int j = 1; j <= 512; ++j) {
        const double cx = j / 512.0 * 2000000 - 1000000;
        const double cy = f(cx);
        if (cy == cy && previousY == previousY) {
            if (cy == 0) {
                return cx;
            }
            if ((previousY < 0 && cy > 0) || (previousY > 0 && cy < 0)) {
                double low = previousX;
                double high = cx;
                for (int k = 0; k < 80; ++k) {
                    const double mid = (low + high) / 2;
                    const double fm = f(mid);
                    if ((fm < 0 ? -fm : fm) < 1e-9) {
                        return mid;
                    }
                    const double fl = f(low);
                    if ((fl < 0 && fm > 0) || (fl > 0 && fm < 0)) {
                        high = mid;
                    } else {
                        low = mid;
                    }
                }
                return (low + high) / 2;
            }
        }
        previousX = cx;
        previousY = cy;
    }
    return std::nullopt;
}

}  // namespace kestrova::calculator
