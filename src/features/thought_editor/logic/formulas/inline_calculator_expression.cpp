// The calculator's expression language and its number formats.
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "features/thought_editor/logic/formulas/formula_value.h"
#include "features/thought_editor/logic/formulas/inline_calculator_engine.h"

namespace kestrova::calculator {

namespace {

constexpr double kPi = 3.141592653589793;
// Deeper nesting than any hand-typed line needs; keeps a pasted wall of parentheses from
// exhausting the stack while the caret moves.
constexpr int kMaxNesting = 200;

enum class TokenType {
    number,
    identifier,
    plus,
    minus,
    star,
    slash,
    caret,
    percent,
    lParen,
    rParen,
    comma
};

// The parser reads the text only for numbers and identifiers; for operators the type says it all.
struct Token {
    TokenType type;
    std::u16string text;
};

// Thrown for any malformed input and caught in evaluateExpression, which answers with no value. It
// carries no message, because callers can't tell the failures apart.
struct Failure {};

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

std::vector<Token> tokenize(std::u16string_view s) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < s.size();) {
        const char16_t c = s[i];
        if (formulas::isTrimSpace(c)) {
            ++i;
        } else if (isDigit(c) || c == u'.') {
            // Takes digits with at most one point, so "5." and ".5" are numbers, while "1.2.3"
            // splits into "1.2" and ".3", which the parser rejects. There is no exponent notation:
            // "2e3" reads as 2 followed by the name "e3".
            std::size_t j = i;
            bool point = false;
            while (j < s.size() && (isDigit(s[j]) || (s[j] == u'.' && !point))) {
                point = point || s[j] == u'.';
                ++j;
            }
            if (j - i == 1 && c == u'.') {
                throw Failure{};  // "Invalid number"
            }
            tokens.push_back({TokenType::number, std::u16string(s.substr(i, j - i))});
            i = j;
        } else if (isLetter(c) || c == u'_' || c == u'\u03C0') {
            // The Greek letter pi can only begin a name, so two of them in a row give two tokens,
            // while letters and digits after one join its name.
            std::size_t j = i + 1;
            while (j < s.size() && (isLetter(s[j]) || isDigit(s[j]) || s[j] == u'_')) {
                ++j;
            }
            tokens.push_back({TokenType::identifier, std::u16string(s.substr(i, j - i))});
            i = j;
        } else {
            TokenType type;
            switch (c) {
                case u'+':
                    type = TokenType::plus;
                    break;
                case u'-':
                    type = TokenType::minus;
                    break;
                case u'*':
                // The typographic multiplication and division signs share a type with "*" and "/",
                // so the parser needs no cases for them.
                case u'\u00D7':
                    type = TokenType::star;
                    break;
                case u'/':
                case u'\u00F7':
                    type = TokenType::slash;
                    break;
                case u'^':
                    type = TokenType::caret;
                    break;
                case u'%':
                    type = TokenType::percent;
                    break;
                case u'(':
                    type = TokenType::lParen;
                    break;
                case u')':
                    type = TokenType::rParen;
                    break;
                case u',':
                    type = TokenType::comma;
                    break;
                default:
                    throw Failure{};  // "Unexpected token: "
            }
            tokens.push_back({type, std::u16string(1, c)});
            ++i;
        }
    }
    return tokens;
}

// Handles the simple cases before falling back to std::pow; small whole exponents become plain
// multiplications, so x^2 gives exactly what x*x gives.
double power(double base, double exponent) {
    if (exponent == 0) {
        return 1;
    }
    if (exponent == 1) {
        return base;
    }
    if (exponent == 2) {
        return base * base;
    }
    if (exponent == 3) {
        return base * base * base;
    }
    if (base == 1) {
        return 1;
    }
    // Negative infinity is left to std::pow, which gives +infinity where sqrt gives NaN. A base of
    // zero returns a plain 0, as sqrt would keep the sign of a negative zero.
    if (exponent == 0.5 && base != -INFINITY) {
        return base == 0 ? 0 : std::sqrt(base);
    }
    return std::pow(base, exponent);
}

// Recursive descent that computes while it reads, without building a tree. From loosest to
// tightest the levels are expression, term, parsePower, unary and primary. A parser serves for one
// run: its position only moves forward, and after a Failure the depth is not wound back.
class Parser {
  public:
    Parser(std::vector<Token> tokens, const CalculatorVariables& variables,
           InlineCalculatorAngleMode mode)
        : tokens_(std::move(tokens)), variables_(variables), mode_(mode) {}

    bool done() const { return position_ >= tokens_.size(); }

    double expression() {
        // Parentheses, function arguments, signs and chained "^" all count towards one depth. The
        // outermost expression takes the first level, so 199 nested parentheses still pass and 200
        // fail.
        if (++depth_ > kMaxNesting) {
            throw Failure{};
        }
        // Looping over terms makes the operators group from the left: "10-3-2" is (10-3)-2 = 5.
        double value = term();
        while (true) {
            if (match(TokenType::plus)) {
                value += term();
            } else if (match(TokenType::minus)) {
                value -= term();
            } else {
                break;
            }
        }
        --depth_;
        return value;
    }

  private:
    bool check(TokenType t) const { return !done() && tokens_[position_].type == t; }
    bool match(TokenType t) {
        if (check(t)) {
            ++position_;
            return true;
        }
        return false;
    }

    double term() {
        double value = parsePower();
        while (true) {
            if (match(TokenType::star)) {
                value *= parsePower();
            } else if (match(TokenType::slash)) {
                // Dividing by zero is not an error here; it gives an infinity or NaN, and only the
                // final result is tested for being finite.
                value /= parsePower();
            } else if (check(TokenType::identifier) || check(TokenType::lParen)) {
                // A name or "(" straight after a value multiplies: "2(3+4)" is 14. It ranks with
                // "*" and "/", so "1/2(4)" is (1/2)*4 = 2. A number is not accepted in this place,
                // so "(2)3" fails.
                value *= parsePower();
            } else {
                break;
            }
        }
        return value;
    }

    double parsePower() {
        // The sign is read as part of the base, so "-2^2" is (-2)^2 = 4.
        const double base = unary();
        if (match(TokenType::caret)) {
            if (++depth_ > kMaxNesting) {
                throw Failure{};
            }
            // Recursing for the exponent groups from the right: "2^3^2" is 2^9 = 512.
            const double exponent = parsePower();
            --depth_;
            return power(base, exponent);
        }
        return base;
    }

    double unary() {
        if (match(TokenType::plus) || match(TokenType::minus)) {
            // match() has already stepped past the sign, so the token just before the position
            // tells which of the two it was.
            const bool negate = tokens_[position_ - 1].type == TokenType::minus;
            if (++depth_ > kMaxNesting) {
                throw Failure{};
            }
            const double v = unary();
            --depth_;
            return negate ? -v : v;
        }
        double value = primary();
        // "%" divides the value before it by 100 and is never a remainder: "200*10%" is 20,
        // "200+10%" is 200.1, and "10%3" fails on the leftover 3.
        while (match(TokenType::percent)) {
            value /= 100;
        }
        return value;
    }

    double primary() {
        if (done()) {
            throw Failure{};  // "Unexpected end of expression"
        }
        const Token& token = tokens_[position_++];
        if (token.type == TokenType::number) {
            const std::string text = formulas::toUtf8(token.text);
            double v = 0;
            // from_chars ignores the locale, so the decimal separator is a point whatever the
            // desktop's language.
            std::from_chars(text.data(), text.data() + text.size(), v);
            return v;
        }
        if (token.type == TokenType::identifier) {
            std::string name = formulas::toUtf8(token.text);
            // Names are case-insensitive. They are looked up in lower case, so the keys in the
            // variables map must be lower case too.
            for (char& ch : name) {
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            // The Greek letter takes two bytes in UTF-8, which "pi" replaces; the letter alone
            // becomes "pi", and followed by 2 it becomes the name "pi2".
            if (name.rfind("\xCF\x80", 0) == 0) {
                name = "pi" + name.substr(2);
            }
            // A name directly before "(" is taken as a function, even if a variable has that name:
            // "x(2)" fails instead of multiplying.
            if (match(TokenType::lParen)) {
                std::vector<double> arguments;
                // An empty argument list gets through here and is rejected by the argument count
                // in call().
                if (!check(TokenType::rParen)) {
                    arguments.push_back(expression());
                    while (match(TokenType::comma)) {
                        arguments.push_back(expression());
                    }
                }
                if (!match(TokenType::rParen)) {
                    throw Failure{};  // Expected ")" after function arguments
                }
                return call(name, arguments);
            }
            // The constants are tested before the variables, so a variable called "pi", "tau" or
            // "e" is never reached.
            if (name == "pi") {
                return kPi;
            }
            if (name == "tau") {
                return 6.283185307179586;
            }
            if (name == "e") {
                return 2.718281828459045;
            }
            if (const auto it = variables_.find(name); it != variables_.end()) {
                return it->second;
            }
            throw Failure{};  // "Undefined variable: "
        }
        if (token.type == TokenType::lParen) {
            const double v = expression();
            if (!match(TokenType::rParen)) {
                throw Failure{};  // Expected ")"
            }
            return v;
        }
        throw Failure{};  // "Unexpected token: "
    }

    double call(const std::string& name, const std::vector<double>& args) {
        const bool degrees = mode_ == InlineCalculatorAngleMode::degrees;
        if (name == "pow" || name == "min" || name == "max") {
            if (args.size() != 2) {
                throw Failure{};
            }
            const double a = args[0];
            const double b = args[1];
            if (name == "pow") {
                return power(a, b);
            }
            // std::min and std::max would let the order of the arguments decide what happens to a
            // NaN.
            if (std::isnan(a) || std::isnan(b)) {
                return NAN;
            }
            // Zeros of opposite sign compare equal, so the sign bit picks: min prefers the
            // negative zero, max the positive one.
            if (a == 0 && b == 0) {
                return name == "min" ? (std::signbit(a) ? a : b) : (std::signbit(a) ? b : a);
            }
            return name == "min" ? std::min(a, b) : std::max(a, b);
        }
        static const char* const oneArgument[] = {
            "sin",  "cos", "tan",   "asin", "acos",  "atan", "sinh", "cosh", "tanh", "sqrt",
            "cbrt", "abs", "floor", "ceil", "round", "exp",  "ln",   "log",  "log10"};
        bool known = false;
        for (const char* n : oneArgument) {
            known = known || name == n;
        }
        // Must come before args[0] is read, as the list may be empty. Past this point the name is
        // one of the table's, which lets the last return stand for both "log" and "log10"; a name
        // added to the table needs its own branch above it.
        if (!known || args.size() != 1) {
            throw Failure{};  // unknown function, or " expects one argument"
        }
        const double x = args[0];
        // The angle mode converts what sin, cos and tan take and what asin, acos and atan return:
        // in degrees sin(90) computes sin(pi/2) = 1, and asin(1) gives 90. The other functions use
        // x as it is.
        const double radians = degrees ? x * kPi / 180 : x;
        auto toAngle = [&](double r) { return degrees ? r * 180 / kPi : r; };
        if (name == "sin")
            return std::sin(radians);
        if (name == "cos")
            return std::cos(radians);
        if (name == "tan")
            return std::tan(radians);
        if (name == "asin")
            return toAngle(std::asin(x));
        if (name == "acos")
            return toAngle(std::acos(x));
        if (name == "atan")
            return toAngle(std::atan(x));
        if (name == "sinh")
            return (std::exp(x) - std::exp(-x)) / 2;
        if (name == "cosh")
            return (std::exp(x) + std::exp(-x)) / 2;
        if (name == "tanh")
            return (std::exp(2 * x) - 1) / (std::exp(2 * x) + 1);
        if (name == "sqrt")
            return std::sqrt(x);
        if (name == "cbrt") {
            if (x == 1)
                return 1;
            if (x == -1)
                return -1;
            // pow gives NaN for a negative base with a fractional exponent, so the root is taken
            // of the magnitude and the sign put back: cbrt(-8) is about -2.
            return x >= 0 ? std::pow(x, 0.3333333333333333) : -std::pow(-x, 0.3333333333333333);
        }
        if (name == "abs")
            return std::fabs(x);
        if (name == "floor")
            return std::floor(x);
        if (name == "ceil")
            return std::ceil(x);
        // Halves go away from zero: round(2.5) is 3 and round(-2.5) is -3.
        if (name == "round")
            return std::round(x);
        if (name == "exp")
            return std::exp(x);
        if (name == "ln")
            return std::log(x);
        return std::log(x) / 2.302585092994046;  // log, log10
    }

    std::vector<Token> tokens_;
    // Held by reference, so the caller's map must outlive the parser.
    const CalculatorVariables& variables_;
    InlineCalculatorAngleMode mode_;
    std::size_t position_ = 0;
    int depth_ = 0;
};

// Adds one to the magnitude held in a digit string that may hold one ".".
std::string incrementDecimal(std::string digits) {
    // Carries from the right, stepping over the point: "1.99" becomes "2.00".
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it == '.') {
            continue;
        }
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    // Only nines were found, so the text grows by one character: "9.99" becomes "10.00".
    // formatCalculatorNumber detects this carry by the length.
    return "1" + digits;
}

// |x| with `digits` fraction digits, rounded half away from zero on its exact binary value.
std::string fixedHalfAway(double x, int digits) {
    // The largest double has 309 digits before the point, so with the point and 1100 decimals the
    // text needs at most 1410 characters. No double needs more than 1074 decimals, so the
    // expansion is exact.
    static thread_local char buf[1600];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, 1100);
    std::string exact(buf, res.ptr);
    const std::size_t point = exact.find('.');
    // With 0 digits the point is dropped as well, so that 2.5 becomes "3" and not "3.".
    std::string kept = exact.substr(0, point + (digits > 0 ? digits + 1 : 0));
    // As the expansion is exact, the first dropped digit alone decides. 0.125 to 2 digits keeps
    // "0.12", sees a 5 and gives "0.13"; 1.005 is stored slightly below that value, sees a 4 and
    // gives "1.00". x must be finite, and digits small enough that this position exists.
    if (exact[point + digits + 1] >= '5') {
        kept = incrementDecimal(kept);
    }
    return kept;
}

}  // namespace

std::optional<double> InlineCalculatorEngine::evaluateExpression(
    std::string_view text, const CalculatorVariables& variables,
    InlineCalculatorAngleMode angleMode) {
    try {
        Parser parser(tokenize(formulas::toUtf16(text)), variables, angleMode);
        const double value = parser.expression();
        // Tokens left over mean the text was not one whole expression, as in "2 3". Empty text
        // already fails in primary().
        if (!parser.done() || !std::isfinite(value)) {
            return std::nullopt;
        }
        return value;
    } catch (const Failure&) {
        return std::nullopt;
    }
}

std::string trimTrailingZeros(std::string text) {
    // Without this test the zeros of a whole number would go too, turning "100" into "1".
    if (text.find('.') == std::string::npos) {
        return text;
    }
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// Expects a finite x; an infinity has no exponent to read further down.
std::string formatCalculatorNumber(double x) {
    // Also true for negative zero, which therefore shows no sign.
    if (x == 0) {
        return "0";
    }
    const double magnitude = std::fabs(x);
    const std::string sign = x < 0 ? "-" : "";
    // Ten decimals hide binary noise: 0.1+0.2 is stored as 0.30000000000000004, is rounded to
    // "0.3000000000" and shows as "0.3". Outside this range the scientific form below takes over.
    if (magnitude < 1e10 && magnitude >= 1e-6) {
        return sign + trimTrailingZeros(fixedHalfAway(x, 10));
    }
    // Exact expansion, then seven significant digits rounded half away from zero.
    static thread_local char buf[1600];
    // A double has at most 767 significant digits, so 800 decimals leave nothing rounded before
    // the step below.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 800);
    const std::string exact(buf, res.ptr);
    const std::size_t e = exact.find('e');
    int exponent = std::stoi(exact.substr(e + 1));
    // Eight characters are the first digit, the point and six decimals, which leaves the rounding
    // digit at index 8: 12345678900 keeps "1.234567", sees an 8 and ends as "1.234568e+10".
    std::string mantissa = exact.substr(0, 8);  // d.dddddd
    if (exact[8] >= '5') {
        mantissa = incrementDecimal(mantissa);
        if (mantissa.size() > 8) {  // 9.9999995 became 10.000000
            mantissa = "1.000000";
            ++exponent;
        }
    }
    // The exponent has a sign but no padding, and the mantissa keeps its zeros: 1e-7 shows as
    // "1.000000e-7".
    return sign + mantissa + "e" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
}

std::string formatFixedTrimmed(double x, int defaultDigits, std::optional<int> fixedDigits) {
    if (!std::isfinite(x)) {
        return std::isnan(x) ? "NaN" : x > 0 ? "Infinity" : "-Infinity";
    }
    // From here on the shortest scientific form is used and the digit settings no longer apply:
    // 1e21 shows as "1e+21".
    if (std::fabs(x) >= 1e21) {
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
        return std::string(buf, res.ptr);
    }
    const int digits = fixedDigits.value_or(defaultDigits);
    std::string text = fixedHalfAway(x, digits);
    // Only the default precision is trimmed: 2.5 shows as "2.5" with two default digits but as
    // "2.50" with two fixed ones.
    if (!fixedDigits) {
        text = trimTrailingZeros(text);
    }
    // A value that rounds to zero shows without a sign.
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    // fixedHalfAway drops the sign, so it is added back here: -0.004 with two fixed digits gives
    // "0.00", and -0.006 gives "-0.01".
    return (x < 0 && !zero ? "-" : "") + text;
}

std::string formatConvertedAmount(double x, std::optional<int> fixedDigits) {
    return formatFixedTrimmed(x, 2, fixedDigits);
}

// Clears rounding noise near whole numbers: 2.9999999999 becomes 3. The tolerance is absolute, so
// a value as small as 0.0000005 becomes 0.
double InlineCalculatorEngine::snapToInteger(double x) {
    const double r = std::round(x);
    return std::fabs(x - r) < 1e-6 ? r : x;
}

}  // namespace kestrova::calculator
