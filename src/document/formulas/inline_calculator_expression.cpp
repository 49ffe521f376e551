// The calculator's expression language and its number formats.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/text/utf.h"
#include "document/formulas/formula_value.h"
#include "document/formulas/inline_calculator_engine.h"
#include "document/formulas/inline_calculator_tokens.h"

namespace kestrova::calculator {

namespace {

constexpr double kPi = 3.141592653589793;

// Carries no reason because callers get just an empty optional. It is thrown inside Parser and
// caught in evaluateCalculatorTokens, which keeps evaluateExpression's promise never to throw.
struct Failure {};

bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
bool isLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// One code point; malformed bytes read as U+FFFD, so the scan always moves on.
char32_t decodeAt(std::string_view s, std::size_t& i) {
    const text::DecodedCodePoint decoded = text::decodeUtf8At(s, i);
    i += decoded.size;
    return decoded.codePoint;
}

// The multiplication and division signs share a type with * and /. Any other character, an equals
// sign included, becomes invalid, and evaluateExpression refuses a text containing one.
CalcTokenType operatorType(char32_t c) {
    switch (c) {
        case U'+':
            return CalcTokenType::plus;
        case U'-':
            return CalcTokenType::minus;
        case U'*':
        case U'\u00D7':
            return CalcTokenType::star;
        case U'/':
        case U'\u00F7':
            return CalcTokenType::slash;
        case U'^':
            return CalcTokenType::caret;
        case U'%':
            return CalcTokenType::percent;
        case U'(':
            return CalcTokenType::lParen;
        case U')':
            return CalcTokenType::rParen;
        case U',':
            return CalcTokenType::comma;
        default:
            return CalcTokenType::invalid;
    }
}

// Small whole exponents are multiplied out instead of going through std::pow.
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
    // For a base of zero this gives plain 0 even for negative zero, as std::pow would. Negative
    // infinity is excluded because sqrt gives NaN there while pow gives infinity.
    if (exponent == 0.5 && base != -INFINITY) {
        return base == 0 ? 0 : std::sqrt(base);
    }
    return std::pow(base, exponent);
}

// Recursive descent over a token list, one level per precedence: expression, term, parsePower,
// unary, primary. Each level reads from position_ and leaves it at the first token it can't use.
// Signs bind tighter than the caret, so -2^2 is (-2)^2 = 4. The text, tokens and variables are
// borrowed, and a parser serves one evaluation.
class Parser {
  public:
    Parser(std::string_view text, std::span<const CalcToken> tokens,
           const CalculatorVariables& variables, InlineCalculatorAngleMode mode)
        : text_(text), tokens_(tokens), variables_(variables), mode_(mode) {}

    std::size_t position() const { return position_; }
    // At a failure: how deep the parse was when it gave up (the frames the failure unwinds).
    int depth() const { return depth_; }

    bool done() const { return position_ >= tokens_.size(); }

    double expression() {
        // Bounds the recursion, and with it the stack, for input such as a long run of opening
        // brackets. Exponents and signs count on the same counter. A throw skips the matching
        // decrement, which is what lets depth() report the level reached.
        if (++depth_ > kMaxCalculatorNesting) {
            throw Failure{};
        }
        double value = term();
        while (true) {
            if (match(CalcTokenType::plus)) {
                value += term();
            } else if (match(CalcTokenType::minus)) {
                value -= term();
            } else {
                break;
            }
        }
        --depth_;
        return value;
    }

  private:
    // The done() test comes first so that looking ahead at the end of the tokens reads nothing out
    // of range.
    bool check(CalcTokenType t) const { return !done() && tokens_[position_].type == t; }
    bool match(CalcTokenType t) {
        if (check(t)) {
            ++position_;
            return true;
        }
        return false;
    }

    double term() {
        double value = parsePower();
        while (true) {
            if (match(CalcTokenType::star)) {
                value *= parsePower();
            } else if (match(CalcTokenType::slash)) {
                // Division by zero does not throw. It yields infinity or NaN, and
                // evaluateCalculatorTokens refuses the value if it is still not finite at the end.
                value /= parsePower();
            } else if (check(CalcTokenType::identifier) || check(CalcTokenType::lParen)) {
                // A name or bracket right after a value multiplies, at the same rank as * and /
                // and from left to right: 3(4+1) is 15 and 6/2(3) is 9. A number is not accepted
                // this way, so "2 3" leaves a token unread and gives no answer.
                value *= parsePower();
            } else {
                break;
            }
        }
        return value;
    }

    double parsePower() {
        const double base = unary();
        if (match(CalcTokenType::caret)) {
            if (++depth_ > kMaxCalculatorNesting) {
                throw Failure{};
            }
            // Recursing here makes powers group from the right: 2^3^2 is 2^9 = 512. The exponent
            // passes through unary as well, so 2^-1 is 0.5.
            const double exponent = parsePower();
            --depth_;
            return power(base, exponent);
        }
        return base;
    }

    double unary() {
        if (match(CalcTokenType::plus) || match(CalcTokenType::minus)) {
            // match has already stepped past the sign, so it is the token just before position_.
            const bool negate = tokens_[position_ - 1].type == CalcTokenType::minus;
            if (++depth_ > kMaxCalculatorNesting) {
                throw Failure{};
            }
            const double v = unary();
            --depth_;
            return negate ? -v : v;
        }
        double value = primary();
        // Percent is a suffix, not a remainder: 50% is 0.5, and 50%% is 0.005. It applies before
        // the caret, so 50%^2 is 0.25, while "10%3" leaves the 3 unread and fails.
        while (match(CalcTokenType::percent)) {
            value /= 100;
        }
        return value;
    }

    double primary() {
        if (done()) {
            throw Failure{};  // "Unexpected end of expression"
        }
        const CalcToken& token = tokens_[position_++];
        const std::string_view text = text_.substr(token.begin, token.end - token.begin);
        if (token.type == CalcTokenType::number) {
            double v = 0;
            // from_chars ignores the locale, so the point is the decimal separator on every
            // system. Tokens such as ".5" and "5." are valid input for it.
            std::from_chars(text.data(), text.data() + text.size(), v);
            return v;
        }
        if (token.type == CalcTokenType::identifier) {
            std::string name(text);
            // Names are matched in lower case, so SIN and sin are the same, and a variable is
            // found only if its key is stored in lower case.
            for (char& ch : name) {
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            // The tokenizer lets the Greek letter start a name. It takes two bytes in UTF-8, hence
            // substr(2), and any rest is kept, so a name like π2 becomes pi2.
            if (name.rfind("\xCF\x80", 0) == 0) {
                name = "pi" + name.substr(2);
            }
            // A name followed by a bracket is a call, never a product: with a variable x, "x(3)"
            // fails, although "(3)x" multiplies.
            if (match(CalcTokenType::lParen)) {
                std::vector<double> arguments;
                if (!check(CalcTokenType::rParen)) {
                    arguments.push_back(expression());
                    while (match(CalcTokenType::comma)) {
                        arguments.push_back(expression());
                    }
                }
                if (!match(CalcTokenType::rParen)) {
                    throw Failure{};  // Expected ")" after function arguments
                }
                return call(name, arguments);
            }
            // The constants are tested before the variables, so an assignment to e or pi does not
            // change what the name yields here.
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
        if (token.type == CalcTokenType::lParen) {
            const double v = expression();
            if (!match(CalcTokenType::rParen)) {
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
            // std::min and std::max would return one or the other argument depending on their
            // order, so NaN is passed on explicitly.
            if (std::isnan(a) || std::isnan(b)) {
                return NAN;
            }
            // Zero and negative zero compare equal, so the sign bit decides: min gives the
            // negative one and max the positive one, in either argument order.
            if (a == 0 && b == 0) {
                return name == "min" ? (std::signbit(a) ? a : b) : (std::signbit(a) ? b : a);
            }
            return name == "min" ? std::min(a, b) : std::max(a, b);
        }
        static const char* const oneArgument[] = {
            "sin",  "cos", "tan",   "asin", "acos",  "atan", "sinh", "cosh", "tanh", "sqrt",
            "cbrt", "abs", "floor", "ceil", "round", "exp",  "ln",   "log",  "log10"};
        bool known = false;
        // Checking the name against the list first means the chain below needs no failure case:
        // whatever reaches its last line is log or log10. A new function has to be added in both
        // places.
        for (const char* n : oneArgument) {
            known = known || name == n;
        }
        if (!known || args.size() != 1) {
            throw Failure{};  // unknown function, or " expects one argument"
        }
        const double x = args[0];
        // Used by sin, cos and tan alone; their inverses convert the result back through toAngle.
        // In degrees mode sin(30) works on 30 * kPi / 180. The hyperbolic functions take x as it
        // is in both modes.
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
            // pow gives NaN for a negative base with a fractional exponent, so the sign is taken
            // off and put back: the root of -8 is computed from 8 and negated.
            return x >= 0 ? std::pow(x, 0.3333333333333333) : -std::pow(-x, 0.3333333333333333);
        }
        if (name == "abs")
            return std::fabs(x);
        if (name == "floor")
            return std::floor(x);
        if (name == "ceil")
            return std::ceil(x);
        if (name == "round")
            return std::round(x);
        if (name == "exp")
            return std::exp(x);
        if (name == "ln")
            return std::log(x);
        return std::log(x) / 2.302585092994046;  // log, log10
    }

    std::string_view text_;
    std::span<const CalcToken> tokens_;
    const CalculatorVariables& variables_;
    InlineCalculatorAngleMode mode_;
    // Index of the next unread token. After expression() returns it shows whether the whole text
    // was used, and after a failure how much work was done.
    std::size_t position_ = 0;
    int depth_ = 0;
};

// Adds one to the magnitude held in a digit string that may hold one ".".
std::string incrementDecimal(std::string digits) {
    // Works from the last digit: a 9 becomes 0 and carries on, anything else is raised and ends
    // the loop. "1.99" becomes "2.00", while "9.9" runs out of digits and becomes "10.0", one
    // character longer.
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
    return "1" + digits;
}

// |x| with `digits` fraction digits, rounded half away from zero on its exact binary value.
std::string fixedHalfAway(double x, int digits) {
    // Room for the longest finite double: 309 integer digits, a point and 1100 fraction digits.
    // Each thread has its own buffer, and the text is copied out before another call can overwrite
    // it. x must be finite, since the code below relies on finding a point.
    static thread_local char buf[1600];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, 1100);
    std::string exact(buf, res.ptr);
    const std::size_t point = exact.find('.');
    std::string kept = exact.substr(0, point + (digits > 0 ? digits + 1 : 0));
    // The expansion is exact because a double has at most 1074 fraction digits, so the first
    // dropped digit alone decides. 0.125 to two digits gives 0.13, but 2.675 gives 2.67, as its
    // binary value lies just below the half. With zero digits the point is dropped too.
    if (exact[point + digits + 1] >= '5') {
        kept = incrementDecimal(kept);
    }
    return kept;
}

}  // namespace

std::vector<CalcToken> tokenizeCalculatorText(std::string_view s) {
    std::vector<CalcToken> tokens;
    const auto add = [&](CalcTokenType type, std::size_t begin, std::size_t end) {
        tokens.push_back(
            {type, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
    };
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        const char32_t c = decodeAt(s, i);
        // White space separates tokens and leaves no trace, so "1 2" is two numbers and not 12.
        if (formulas::isTrimSpace(c)) {
            continue;
        }
        if (isDigit(c) || c == U'.') {
            std::size_t j = at;
            bool point = false;
            // Testing single bytes is sound because bytes of longer UTF-8 sequences never equal
            // ASCII digits or points. A second point ends the number: "1.2.3" gives "1.2" and
            // ".3". There is no exponent notation; "1e3" is the number 1 followed by the name e3.
            while (j < s.size() &&
                   (isDigit(static_cast<unsigned char>(s[j])) || (s[j] == '.' && !point))) {
                point = point || s[j] == '.';
                ++j;
            }
            // A lone "." is no number.
            add(j - at == 1 && c == U'.' ? CalcTokenType::invalid : CalcTokenType::number, at, j);
            i = j;
        } else if (isLetter(c) || c == U'_' || c == U'\u03C0') {
            // Starts after the first code point, which may be the two-byte π. Further characters
            // must be ASCII, so a second π begins a new name and the two multiply.
            std::size_t j = i;
            while (j < s.size() && (isLetter(static_cast<unsigned char>(s[j])) ||
                                    isDigit(static_cast<unsigned char>(s[j])) || s[j] == '_')) {
                ++j;
            }
            add(CalcTokenType::identifier, at, j);
            i = j;
        } else {
            add(operatorType(c), at, i);
        }
    }
    return tokens;
}

std::optional<double> evaluateCalculatorTokens(std::string_view text,
                                               std::span<const CalcToken> tokens,
                                               const CalculatorVariables& variables,
                                               InlineCalculatorAngleMode angleMode,
                                               CalcWorkBudget& budget) {
    // The budget is tested before parsing, not during it, so one evaluation may overdraw it and
    // the next call is the one refused.
    if (budget.spent()) {
        return std::nullopt;
    }
    Parser parser(text, tokens, variables, angleMode);
    try {
        const double value = parser.expression();
        // Charged before the result is judged, so a useless evaluation costs as much as a good
        // one. The extra 1 keeps even a parse that read nothing from being free.
        budget.steps -= static_cast<std::int64_t>(parser.position()) + 1;
        if (!parser.done() || !std::isfinite(value)) {
            return std::nullopt;
        }
        return value;
    } catch (const Failure&) {
        // Unwinding a deep parse costs more than the tokens it read.
        budget.steps -=
            static_cast<std::int64_t>(parser.position()) + 1 + std::int64_t{8} * parser.depth();
        // As an example, giving up after 40 tokens at depth 10 has cost 40 + 1 + 80 = 121 steps.
        return std::nullopt;
    }
}

std::optional<double> InlineCalculatorEngine::evaluateExpression(
    std::string_view text, const CalculatorVariables& variables,
    InlineCalculatorAngleMode angleMode) {
    const std::vector<CalcToken> tokens = tokenizeCalculatorText(text);
    for (const CalcToken& token : tokens) {
        if (token.type == CalcTokenType::invalid) {
            return std::nullopt;
        }
    }
    // The budget is a required argument; this one is large enough that the test on entry passes.
    CalcWorkBudget unlimited{INT64_MAX};
    return evaluateCalculatorTokens(text, tokens, variables, angleMode, unlimited);
}

std::string trimTrailingZeros(std::string text) {
    // Without a point the zeros belong to the number, so "100" stays as it is. "2.500" becomes
    // "2.5" and "3.000" becomes "3". Text in exponential form must not come here, since zeros of
    // its exponent would be cut.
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

std::string formatCalculatorNumber(double x) {
    // Catches negative zero too, which compares equal to 0 and so shows no sign.
    if (x == 0) {
        return "0";
    }
    const double magnitude = std::fabs(x);
    const std::string sign = x < 0 ? "-" : "";
    if (magnitude < 1e10 && magnitude >= 1e-6) {
        return sign + trimTrailingZeros(fixedHalfAway(x, 10));
    }
    // Exact expansion, then seven significant digits rounded half away from zero.
    static thread_local char buf[1600];
    // 800 digits after the point exceed the 767 significant digits a double can need, so the
    // expansion is exact and a single digit decides the rounding below.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 800);
    const std::string exact(buf, res.ptr);
    const std::size_t e = exact.find('e');
    int exponent = std::stoi(exact.substr(e + 1));
    std::string mantissa = exact.substr(0, 8);  // d.dddddd
    // Index 8 is the seventh digit after the point, the first one dropped. For 12345678901 the
    // kept part is 1.234567 and the next digit is 8, giving "1.234568e+10".
    if (exact[8] >= '5') {
        mantissa = incrementDecimal(mantissa);
        if (mantissa.size() > 8) {  // 9.9999995 became 10.000000
            mantissa = "1.000000";
            ++exponent;
        }
    }
    // The exponent is rebuilt from the integer, so it has no padding zero: "e-7", where to_chars
    // wrote "e-07".
    return sign + mantissa + "e" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
}

std::string formatFixedTrimmed(double x, int defaultDigits, std::optional<int> fixedDigits) {
    // These must leave before fixedHalfAway, whose digit search needs a finite number.
    if (!std::isfinite(x)) {
        return std::isnan(x) ? "NaN" : x > 0 ? "Infinity" : "-Infinity";
    }
    if (std::fabs(x) >= 1e21) {
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
        return std::string(buf, res.ptr);
    }
    const int digits = fixedDigits.value_or(defaultDigits);
    std::string text = fixedHalfAway(x, digits);
    // Requested digits keep their zeros: 2.5 with fixedDigits 2 shows "2.50", and with just a
    // default of 2 it shows "2.5".
    if (!fixedDigits) {
        text = trimTrailingZeros(text);
    }
    // A value that rounds to zero shows without a sign.
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    // fixedHalfAway returns the magnitude, so the sign is put back here. -0.001 to two digits is
    // "0.00", trimmed to "0", and stays unsigned.
    return (x < 0 && !zero ? "-" : "") + text;
}

std::string formatConvertedAmount(double x, std::optional<int> fixedDigits) {
    return formatFixedTrimmed(x, 2, fixedDigits);
}

double InlineCalculatorEngine::snapToInteger(double x) {
    const double r = std::round(x);
    // Removes small rounding noise: 3.0000000002 becomes 3, while 2.999 is returned unchanged.
    // Infinity and NaN fail the comparison and come back as they are.
    return std::fabs(x - r) < 1e-6 ? r : x;
}

}  // namespace kestrova::calculator
