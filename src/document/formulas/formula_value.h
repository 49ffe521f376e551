#pragma once
// The values of table cells and formula expressions: numbers, texts, booleans, empty and
// errors, with the coercions, comparison and display rules that formulas rely on.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrova::formulas {

enum class FormulaErrorCode {
    reference,
    divisionByZero,
    value,
    name,
    cycle,
    number,
    syntax,
    limit
};

// The text a cell shows for the error, and the spelling of its literal in a formula.
std::string_view formulaErrorLabel(FormulaErrorCode code);

struct FormulaError {
    FormulaErrorCode code = FormulaErrorCode::value;
    std::string message;
    std::optional<int> position;  // UTF-16 offset into the formula source
    bool incomplete = false;      // the problem sits at the end of an unfinished source

    std::string_view label() const { return formulaErrorLabel(code); }
    bool operator==(const FormulaError&) const = default;
};

struct FormulaNumber {
    double value = 0;
    bool operator==(const FormulaNumber& o) const { return value == o.value; }
};
struct FormulaText {
    std::string value;
    bool operator==(const FormulaText&) const = default;
};
struct FormulaBoolean {
    bool value = false;
    bool operator==(const FormulaBoolean&) const = default;
};
struct FormulaEmpty {
    bool operator==(const FormulaEmpty&) const = default;
};

class FormulaValue {
  public:
    using Variant =
        std::variant<FormulaNumber, FormulaText, FormulaBoolean, FormulaEmpty, FormulaError>;

    FormulaValue() : v_(FormulaEmpty{}) {}
    FormulaValue(FormulaNumber n) : v_(n) {}
    FormulaValue(FormulaText t) : v_(std::move(t)) {}
    FormulaValue(FormulaBoolean b) : v_(b) {}
    FormulaValue(FormulaEmpty e) : v_(e) {}
    FormulaValue(FormulaError e) : v_(std::move(e)) {}

    static FormulaValue number(double x) { return FormulaNumber{x}; }
    static FormulaValue text(std::string s) { return FormulaText{std::move(s)}; }
    static FormulaValue boolean(bool b) { return FormulaBoolean{b}; }
    static FormulaValue error(FormulaErrorCode code, std::string message,
                              std::optional<int> position = std::nullopt) {
        return FormulaError{code, std::move(message), position, false};
    }
    // The value of a cell without formula: empty for blank text, a number for numeric text,
    // otherwise the text as written (untrimmed).
    static FormulaValue fromCellText(std::string_view text);

    bool isNumber() const { return std::holds_alternative<FormulaNumber>(v_); }
    bool isText() const { return std::holds_alternative<FormulaText>(v_); }
    bool isBoolean() const { return std::holds_alternative<FormulaBoolean>(v_); }
    bool isEmpty() const { return std::holds_alternative<FormulaEmpty>(v_); }
    bool isError() const { return std::holds_alternative<FormulaError>(v_); }

    double asNumber() const { return std::get<FormulaNumber>(v_).value; }
    const std::string& asText() const { return std::get<FormulaText>(v_).value; }
    bool asBoolean() const { return std::get<FormulaBoolean>(v_).value; }
    const FormulaError& asError() const { return std::get<FormulaError>(v_); }
    const Variant& variant() const { return v_; }

    // What a table cell shows: the number display, the text, TRUE/FALSE, nothing, or the label.
    std::string displayText() const;

    bool operator==(const FormulaValue&) const = default;

  private:
    Variant v_;
};

// The number of a numeric text (trimmed; sign, digits, optional fraction and exponent), or none.
std::optional<double> parseNumericText(std::string_view text);

FormulaValue toFormulaNumber(const FormulaValue& value);
FormulaValue toFormulaBoolean(const FormulaValue& value);
// -1, 0 or 1; kinds rank number < text < boolean, empty takes the other side's zero.
int compareFormulaValues(const FormulaValue& a, const FormulaValue& b);
// 15 significant digits, trailing fraction zeros dropped ("0.3", "1e+21", "1e-7").
std::string formatFormulaNumber(double x);

enum class FormulaRounding { halfAwayFromZero, awayFromZero, towardZero };
// Rounds on the shortest decimal spelling of x, so ROUND(2.675, 2) is 2.68 although the binary
// value lies below it. Returns NaN/inf unchanged for the caller's finite test.
double roundDecimal(double x, int digits, FormulaRounding rule);

// Trimming as the formula stack understands white space (ASCII and the Unicode spaces).
bool isTrimSpace(char32_t c);
std::string trimText(std::string_view text);
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

}  // namespace kestrova::formulas
