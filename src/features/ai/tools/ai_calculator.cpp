/*
 * Evaluates one arithmetic or date expression written by a model, with optional named variables.
 * The text is trimmed, measured, normalized to plain ASCII operators and measured again; then the
 * variables become calc values, the text becomes tokens, and the parser computes a Value from
 * both. The same tokens serve a second time to write the variables' values into the expression
 * that is reported back. Refusals raised here go through fail() as an AiCalculationException,
 * whose message the calling tool returns to the model. Nothing is kept between calls except the
 * compiled patterns.
 */
#include "features/ai/tools/ai_calculator.h"

#include <map>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/tools/calc_functions.h"
#include "features/ai/tools/calc_parser.h"

namespace kestrova::ai {
namespace {

using calc::Fraction;
using calc::Value;
using VariableMap = std::map<std::string, Value, std::less<>>;

// Being noreturn lets variableValue() end in a call to it without a return value.
[[noreturn]] void fail(const std::string& message) {
    throw AiCalculationException(message);
}

// Entries of `from` must not be empty, since find() would then match at every position and the
// loop would not end.
void replaceEach(std::string& s, std::initializer_list<std::string_view> from,
                 std::string_view to) {
    for (const std::string_view f : from) {
        std::size_t at = 0;
        while ((at = s.find(f, at)) != std::string::npos) {
            s.replace(at, f.size(), to);
            // Skips past the replacement, so inserted text is not searched again for the same
            // entry.
            at += to.size();
        }
    }
}

// Like the other pattern functions, this compiles its regex at the first call and shares it
// afterwards; initialization of a static local is thread-safe.
const text::Regex& rootSign() {
    // A root sign before a plain number or name, unless a parenthesis follows: √16 → sqrt(16).
    static const text::Regex re(
        "\u221A\\s*([0-9]+(?:\\.[0-9]+)?|[\\p{L}_][\\p{L}\\p{N}_]*)(?!\\s*\\()");
    return re;
}

// Turns math.sqrt(2) into sqrt(2). The word boundary leaves a longer name such as mymath. alone.
const text::Regex& modulePrefix() {
    static const text::Regex re("\\b(math|Math|np)\\.", {.syntax = text::RegexSyntax::EcmaScript});
    return re;
}

// Matches digits grouped by a plain, no-break or narrow no-break space, as in 1 240 500. The
// lookarounds demand whole groups, so 1 2345 is left as it is.
const text::Regex& digitGroups() {
    static const text::Regex re(
        "(?<![0-9.])[0-9]{1,3}(?:[ \\x{00A0}\\x{202F}][0-9]{3})+(?![0-9.])");
    return re;
}

// Strips a question-style ending: "2+2 = ?" becomes "2+2".
const text::Regex& trailingEquals() {
    static const text::Regex re("\\s*=\\s*\\??\\s*\\z");
    return re;
}

// True for an empty view, so callers must rule that out where at least one digit is needed.
bool isAsciiDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Tests the shape only: 2026-13-40 passes and is left to calc::readDate(). The length test comes
// first because the indexing after it relies on ten bytes.
bool isDateLiteral(std::string_view s) {
    return s.size() == 10 && s[4] == '-' && s[7] == '-' && isAsciiDigits(s.substr(0, 4)) &&
           isAsciiDigits(s.substr(5, 2)) && isAsciiDigits(s.substr(8, 2));
}

// "^[-+]?\d{1,3}(,\d{3})+(\.\d+)?$": thousands separated by commas.
bool hasThousandsCommas(std::string_view s) {
    // For "-1,240.5" the sign is skipped, `whole` is "1,240" and the fraction is "5". The first
    // comma is at 1, and the remaining ",240" is consumed as one group of four characters, so the
    // result is true. "12,34" fails because ",34" is too short.
    std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    const std::size_t point = s.find('.', i);
    const std::string_view whole =
        s.substr(i, point == std::string_view::npos ? s.npos : point - i);
    if (point != std::string_view::npos) {
        const std::string_view fraction = s.substr(point + 1);
        if (fraction.empty() || !isAsciiDigits(fraction)) {
            return false;
        }
    }
    const std::size_t firstComma = whole.find(',');
    if (firstComma == std::string_view::npos || firstComma == 0 || firstComma > 3 ||
        !isAsciiDigits(whole.substr(0, firstComma))) {
        return false;
    }
    std::string_view rest = whole.substr(firstComma);
    while (!rest.empty()) {
        if (rest.size() < 4 || rest[0] != ',' || !isAsciiDigits(rest.substr(1, 3))) {
            return false;
        }
        rest.remove_prefix(4);
    }
    return true;
}

// "^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$"
bool isPlainNumber(std::string_view s) {
    // `i` is shared with the lambda, which moves it over a run of digits and returns the run's
    // length. "5." and ".5" pass; ".", "1e" and an empty string do not. The final comparison
    // rejects anything left over, such as a unit.
    std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
        }
        return i - from;
    };
    if (digits() > 0) {
        if (i < s.size() && s[i] == '.') {
            ++i;
            digits();
        }
    } else if (i < s.size() && s[i] == '.') {
        ++i;
        if (digits() == 0) {
            return false;
        }
    } else {
        return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == s.size();
}

Value variableValue(const std::string& key, const nlohmann::ordered_json& value) {
    if (value.is_number_integer()) {
        // Going through decimal text handles signed and unsigned 64-bit values alike, whatever the
        // width of long on the platform.
        return Fraction::integer(mpz_class(value.dump(), 10));
    }
    if (value.is_number_float()) {
        const double x = value.get<double>();
        if (!std::isfinite(x)) {
            fail("Variable \"" + key + "\" is not a number.");
        }
        return Fraction::ofDouble(x);
    }
    if (value.is_string()) {
        const std::string& raw = value.get_ref<const std::string&>();
        const std::string_view trimmed = text::trim(raw);
        // Dates are tested before the number clean-up, on the trimmed text.
        if (isDateLiteral(trimmed)) {
            return calc::readDate(trimmed);
        }
        std::string compact;
        for (const auto cp : text::CodePoints(trimmed)) {
            // Drops white space and underscores, so "1_240.5" reads as 1240.5. Invalid bytes are
            // kept, which makes the number check below refuse the text.
            if (cp.valid && (text::isWhitespace(cp.codePoint) || cp.codePoint == '_')) {
                continue;
            }
            compact.append(trimmed.substr(cp.offset, cp.size));
        }
        // Commas go only when they form proper groups: "1,240" becomes 1240, while "12,5" keeps
        // its comma and is refused instead of being read as 125.
        if (hasThousandsCommas(compact)) {
            std::erase(compact, ',');
        }
        if (isPlainNumber(compact)) {
            return Fraction::parse(compact);
        }
    }
    // Also reached by null and booleans, and by the lists and objects that the calling tool has
    // replaced with null.
    fail("Variable \"" + key +
         "\" must be a number, like 1240.5, or a date, like \"2026-12-24\". Leave units and "
         "currency out.");
}

VariableMap readVariables(const AiCalculator::Variables& variables) {
    VariableMap map;
    for (const auto& [key, value] : variables) {
        const std::string name(text::trim(key));
        if (!calc::isNameWord(name)) {
            fail("Variable name \"" + key +
                 "\" must be one word of letters, digits, and _, like unit_price.");
        }
        // Built-ins are compared in lower case, so "PI" is refused just like "pi". The variable
        // itself is stored in the case it was given.
        const std::string lower = text::toLower(name);
        if (calc::constantValue(lower) || calc::isBuiltinName(lower)) {
            fail("Variable name \"" + name + "\" is taken by a built-in. Choose another name.");
        }
        // Names that become equal after trimming, like "a" and " a", collapse into one entry, and
        // the later value wins.
        map.insert_or_assign(name, variableValue(key, value));
    }
    return map;
}

std::string describeValue(const Value& v) {
    if (const auto* f = std::get_if<Fraction>(&v)) {
        const std::string text = calc::exactResult(*f).text;
        // Parentheses keep the written expression readable as computed: with x = -3, "x^2" shows
        // as "(-3)^2".
        return f->isNegative() ? "(" + text + ")" : text;
    }
    if (const auto* r = std::get_if<calc::Real>(&v)) {
        return calc::realResult(r->x).text;
    }
    if (const auto* d = std::get_if<calc::Date>(&v)) {
        return "\"" + calc::formatDate(*d) + "\"";
    }
    return "\"" + std::get<calc::Text>(v).text + "\"";
}

// `tokens` must come from this same `cleaned` text, because their start and end are used as
// offsets into it. For "2 * n" with n = 5, "2 * " is copied, "5" is written, and copying resumes
// after the name. Names that are not variables, such as functions, are copied unchanged with the
// text around them.
std::string describeExpression(std::string_view cleaned, const std::vector<calc::Token>& tokens,
                               const VariableMap& variables) {
    if (variables.empty()) {
        return std::string(cleaned);
    }
    std::string out;
    std::size_t copied = 0;
    for (const calc::Token& t : tokens) {
        if (t.kind != calc::TokenKind::Name) {
            continue;
        }
        if (const auto it = variables.find(t.text); it != variables.end()) {
            out.append(cleaned.substr(copied, t.start - copied));
            out += describeValue(it->second);
            copied = t.end;
        }
    }
    out.append(cleaned.substr(copied));
    return out;
}

void checkLength(std::string_view text) {
    if (text.empty()) {
        fail("The expression is empty.");
    }
    // The limit counts UTF-16 units, not the bytes of the UTF-8 string.
    if (text::utf16Length(text) > AiCalculator::kMaxLength) {
        fail("The expression is too long. Split it into smaller calculations.");
    }
}

}  // namespace

std::string AiCalculator::normalize(std::string_view expression) {
    std::string s(expression);
    replaceEach(s, {"\u00D7", "\u00B7", "\u22C5", "\u2217"}, "*");
    replaceEach(s, {"\u00F7", "\u2215"}, "/");
    replaceEach(s, {"\u2212", "\u2013", "\u2014"}, "-");
    replaceEach(s, {"\u03C0"}, "pi");
    // Has to run before the next step, which turns each remaining root sign into a bare "sqrt" and
    // would leave this pattern nothing to find.
    s = rootSign().replaceAll(s, "sqrt($1)");
    replaceEach(s, {"\u221A"}, "sqrt");
    replaceEach(s, {"\u201C", "\u201D"}, "\"");
    replaceEach(s, {"\u2018", "\u2019"}, "'");
    s = modulePrefix().replaceAll(s, "");
    s = digitGroups().replaceAllWith(s, [](const text::RegexMatch& m) {
        std::string digits;
        for (const char c : m.group()) {
            // Filtering byte by byte is enough for the wider spaces too, as the bytes of a
            // multi-byte UTF-8 character are never ASCII digits.
            if (c >= '0' && c <= '9') {
                digits.push_back(c);
            }
        }
        return digits;
    });
    return s;
}

AiCalculation AiCalculator::evaluate(std::string_view expression, const DateTime& now,
                                     const Variables& variables) {
    // The size limit comes before any pattern runs, so a huge input costs nothing; it applies
    // again after cleaning, which can lengthen the text (π becomes pi). Cleaning the trimmed
    // text gives the same result and keeps white-space padding away from the patterns too.
    const std::string_view trimmed = text::trim(expression);
    checkLength(trimmed);
    const std::string cleaned(text::trim(trailingEquals().replaceFirst(normalize(trimmed), "")));
    // Also catches input that cleaning empties, such as a lone "=".
    checkLength(cleaned);
    // Checked before any value is converted, so an oversized list costs no conversions.
    if (variables.size() > kMaxVariables) {
        fail("Too many variables. Split the calculation into smaller ones.");
    }
    // Every variable is validated, even one the expression never uses, and a bad one is reported
    // before any syntax error.
    const VariableMap values = readVariables(variables);
    const std::vector<calc::Token> tokens = calc::tokenize(cleaned);
    const DateTimeParts parts = now.parts();
    const auto today = calc::makeDate(parts.year, parts.month, parts.day);
    // `today` is the caller's date, not the system clock's; Date{0} stands in if makeDate() yields
    // none.
    const Value value = calc::parseExpression(tokens, values, today.value_or(calc::Date{0}));

    AiCalculation out;
    out.expression = describeExpression(cleaned, tokens, values);
    if (const auto* t = std::get_if<calc::Text>(&value)) {
        out.result = t->text;
    } else if (const auto* d = std::get_if<calc::Date>(&value)) {
        out.result = calc::formatDate(*d);
        out.weekday = std::string(calc::weekdayName(*d));
    } else {
        // Numbers alone set `rounded` and `fraction`. A new kind of Value needs a branch here and
        // in describeValue(): std::get would otherwise throw std::bad_variant_access, which the
        // calling tool does not catch.
        calc::ResultText written = std::holds_alternative<calc::Real>(value)
                                       ? calc::realResult(std::get<calc::Real>(value).x)
                                       : calc::exactResult(std::get<Fraction>(value));
        out.result = std::move(written.text);
        out.rounded = written.rounded;
        out.fraction = std::move(written.fraction);
    }
    return out;
}

}  // namespace kestrova::ai
