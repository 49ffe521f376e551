/*
 * Converts between cell text, typed formula values and display strings, and holds the rules for
 * comparing and rounding them. Cell text and the number and boolean coercions share one numeric
 * grammar, parseNumericText, so text counts as a number in the same way in each of them. Errors
 * pass through the coercions unchanged. Number output and decimal rounding work on strings of
 * decimal digits instead of binary arithmetic, and neither depends on the locale.
 */
#include "document/formulas/formula_value.h"
#include "core/text/utf.h"

#include <glib.h>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace kestrova::formulas {

namespace {

// Indexed by the numeric value of FormulaErrorCode, so the order must follow the enum and a new
// code needs an entry.
constexpr std::array<std::string_view, 8> kLabels = {"#REF!",   "#DIV/0!", "#VALUE!", "#NAME?",
                                                     "#CYCLE!", "#NUM!",   "#ERROR!", "#LIMIT!"};

// One code point; malformed bytes read as U+FFFD, so the scan always moves on.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    const text::DecodedCodePoint decoded = text::decodeUtf8At(s, i);
    i += decoded.size;
    return decoded.codePoint;
}

std::u16string upperUtf16(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        // Maps one code point to one, so a letter whose capital form needs two letters, such as
        // the German sharp s, stays as it is.
        const char32_t cp = g_unichar_toupper(decodeUtf8(s, i));
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Adds one to a string of decimal digits.
std::string incrementDigits(std::string digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    // Reached when all digits were 9: 99 has become 00 and turns into 100.
    return "1" + digits;
}

}  // namespace

std::string_view formulaErrorLabel(FormulaErrorCode code) {
    return kLabels[static_cast<int>(code)];
}

bool isTrimSpace(char32_t c) {
    // Non-breaking spaces and U+FEFF count as blank, so a number padded with them still parses;
    // the zero-width space U+200B does not.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = decodeUtf8(utf8, i);
        if (cp >= 0x10000) {
            // Builds a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper part 0x3D gives
            // D83D and whose low ten bits 0x200 give DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate cannot be written as UTF-8
        }
        char buf[6];
        const int n = g_unichar_to_utf8(static_cast<gunichar>(cp), buf);
        out.append(buf, n);
    }
    return out;
}

std::string trimText(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        if (!isTrimSpace(decodeUtf8(text, i))) {
            begin = at;
            break;
        }
        begin = i;
    }
    // Scan again from the first kept character to find the last one.
    std::size_t lastEnd = begin;
    for (std::size_t i = begin; i < text.size();) {
        const char32_t cp = decodeUtf8(text, i);
        if (!isTrimSpace(cp)) {
            lastEnd = i;
        }
    }
    end = lastEnd;
    return std::string(text.substr(begin, end - begin));
}

// The grammar is checked by hand because strtod alone would also take hexadecimal, infinity and a
// valid prefix of longer text. 5., .5 and +1e3 pass; a lone dot, 1e and 1,000 give no value.
std::optional<double> parseNumericText(std::string_view raw) {
    const std::string s = trimText(raw);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    const std::size_t mantissa = i;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
    }
    const bool intDigits = i > mantissa;
    bool fracDigits = false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        const std::size_t f = i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
        }
        fracDigits = i > f;
    }
    if (!intDigits && !fracDigits) {
        return std::nullopt;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        const std::size_t e = i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
        }
        if (i == e) {
            return std::nullopt;
        }
    }
    if (i != s.size()) {
        return std::nullopt;
    }
    const double value = g_ascii_strtod(s.c_str(), nullptr);
    // 1e999 fits the grammar but overflows to infinity, so it gives no value.
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

FormulaValue FormulaValue::fromCellText(std::string_view text) {
    if (trimText(text).empty()) {
        return FormulaEmpty{};
    }
    if (auto n = parseNumericText(text)) {
        return number(*n);
    }
    // Keeps the surrounding blanks. TRUE in a cell also ends up here, as text.
    return FormulaText{std::string(text)};
}

std::string FormulaValue::displayText() const {
    if (isNumber()) {
        return formatFormulaNumber(asNumber());
    }
    if (isText()) {
        return asText();
    }
    if (isBoolean()) {
        return asBoolean() ? "TRUE" : "FALSE";
    }
    if (isError()) {
        return std::string(asError().label());
    }
    return {};
}

FormulaValue toFormulaNumber(const FormulaValue& value) {
    if (value.isError() || value.isNumber()) {
        return value;
    }
    if (value.isEmpty()) {
        // An empty value counts as 0, while blank text fails to parse and ends as a value error.
        return FormulaValue::number(0);
    }
    if (value.isBoolean()) {
        return FormulaValue::number(value.asBoolean() ? 1 : 0);
    }
    if (auto n = parseNumericText(value.asText())) {
        return FormulaValue::number(*n);
    }
    return FormulaValue::error(FormulaErrorCode::value, "Expected a number");
}

FormulaValue toFormulaBoolean(const FormulaValue& value) {
    if (value.isError() || value.isBoolean()) {
        return value;
    }
    if (value.isEmpty()) {
        return FormulaValue::boolean(false);
    }
    if (value.isNumber()) {
        return FormulaValue::boolean(value.asNumber() != 0);
    }
    std::string upper = trimText(value.asText());
    for (char& c : upper) {
        c = g_ascii_toupper(c);
    }
    if (upper == "TRUE" || upper == "FALSE") {
        return FormulaValue::boolean(upper == "TRUE");
    }
    if (auto n = parseNumericText(upper)) {
        return FormulaValue::boolean(*n != 0);
    }
    return FormulaValue::error(FormulaErrorCode::value, "Expected a boolean condition");
}

// Returns -1, 0 or 1, with numbers before text and text before booleans, so the number 5 sorts
// before the text 3. Callers must deal with errors first, since what is neither number nor text is
// compared as a boolean.
int compareFormulaValues(const FormulaValue& a0, const FormulaValue& b0) {
    auto zeroLike = [](const FormulaValue& other) {
        if (other.isText()) {
            return FormulaValue::text("");
        }
        if (other.isBoolean()) {
            return FormulaValue::boolean(false);
        }
        return FormulaValue::number(0);
    };
    // An empty side takes the zero value of the other side's type, so it equals 0, empty text and
    // FALSE. Two empty sides both become 0 and are equal.
    const FormulaValue a = a0.isEmpty() ? zeroLike(b0) : a0;
    const FormulaValue b = b0.isEmpty() ? zeroLike(a0) : b0;
    auto rank = [](const FormulaValue& v) { return v.isNumber() ? 0 : v.isText() ? 1 : 2; };
    if (rank(a) != rank(b)) {
        return rank(a) < rank(b) ? -1 : 1;
    }
    if (a.isNumber()) {
        const double x = a.asNumber();
        const double y = b.asNumber();
        return x == y ? 0 : x < y ? -1 : 1;
    }
    if (a.isText()) {
        const std::u16string x = upperUtf16(a.asText());
        const std::u16string y = upperUtf16(b.asText());
        return x == y ? 0 : x < y ? -1 : 1;
    }
    return a.asBoolean() == b.asBoolean() ? 0 : a.asBoolean() ? 1 : -1;
}

std::string formatFormulaNumber(double x) {
    if (x == 0) {
        return "0";
    }
    if (!std::isfinite(x)) {
        return std::isnan(x) ? "NaN" : x > 0 ? "Infinity" : "-Infinity";
    }
    // 15 significant digits with exact ties rounded up (to_chars alone would round them to
    // even): the exact decimal expansion of a double fits in 800 digits, so round it by hand.
    std::array<char, 840> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(x),
                                   std::chars_format::scientific, 800);
    const std::string sci(buf.data(), res.ptr);
    const std::size_t ePos = sci.find('e');
    int exponent = std::stoi(sci.substr(ePos + 1));
    std::string digits = sci.substr(0, 1) + sci.substr(2, 14);
    // This is the 16th digit, the first one dropped. Because the expansion is exact, a 5 here
    // means half or more. 0.1 + 0.2 has a 0 in this place and prints as 0.3.
    if (sci[16] >= '5') {
        int i = 14;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
            digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        // All 15 digits were 9 and have become 0. 999999999999999.5 turns into a 1 and 14 zeros,
        // the exponent rises from 14 to 15, and it prints as 1e+15.
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
    }
    std::string mantissa;
    std::string expPart;
    // Plain notation covers exponents -6 to 14, so 0.000001 stays plain and 1e-7 does not. The
    // exponent is the one after rounding, so a carry can switch the form.
    if (exponent < -6 || exponent >= 15) {
        mantissa = digits.substr(0, 1) + "." + digits.substr(1);
        expPart = std::string(exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        mantissa = "0." + std::string(-exponent - 1, '0') + digits;
    } else {
        mantissa = digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
    }
    if (mantissa.find('.') != std::string::npos) {
        // The loop stops at the point at the latest, so zeros of the whole part, as in 100, are
        // kept.
        while (mantissa.back() == '0') {
            mantissa.pop_back();
        }
        if (mantissa.back() == '.') {
            mantissa.pop_back();
        }
    }
    std::string out = (x < 0 ? "-" : "") + mantissa;
    if (!expPart.empty()) {
        out += "e" + expPart;
    }
    return out;
}

// A negative d rounds to the left of the point: 25 with d = -1 becomes 30 under halfAwayFromZero.
double roundDecimal(double x, int d, FormulaRounding rule) {
    if (x == 0 || !std::isfinite(x)) {
        return x == 0 ? 0.0 : x;
    }
    // Shortest round-trip spelling: N * 10^E exactly.
    char buf[64];
    // Starting from the shortest spelling rounds the number as it is written. 1.005 with d = 2
    // gives n = 1005, e = -3 and s = -1; the 5 is cut off, 100 becomes 101 and the result is 1.01,
    // though the stored double lies slightly below 1.005.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const std::size_t ePos = sci.find('e');
    std::string n = sci.substr(0, 1);
    if (ePos > 2) {
        n += sci.substr(2, ePos - 2);
    }
    const int fractionDigits = static_cast<int>(n.size()) - 1;
    const int e = std::stoi(sci.substr(ePos + 1)) - fractionDigits;
    const int s = e + d;
    std::string q;
    if (s >= 0) {
        q = n + std::string(s, '0');
    } else {
        const int k = -s;
        // r holds exactly the k dropped digits, padded on the left so that r[0] is the place just
        // below the cut. For 0.0004 with d = 2, k is 2 and r is 04, so halfAwayFromZero gives 0
        // while awayFromZero gives 0.01.
        const std::string r = k >= static_cast<int>(n.size()) ? std::string(k - n.size(), '0') + n
                                                              : n.substr(n.size() - k);
        q = k >= static_cast<int>(n.size()) ? "0" : n.substr(0, n.size() - k);
        // Under a rule other than the two tested below, the dropped digits are cut off, which
        // rounds towards zero.
        bool up = false;
        if (rule == FormulaRounding::halfAwayFromZero) {
            up = r[0] >= '5';  // 2R >= 10^k exactly when R's leading digit (of k) is 5 or more
        } else if (rule == FormulaRounding::awayFromZero) {
            up = r.find_first_not_of('0') != std::string::npos;
        }
        if (up) {
            q = incrementDigits(q);
        }
    }
    if (q.find_first_not_of('0') == std::string::npos) {
        // Leaves out the sign, so -0.004 with d = 2 and halfAwayFromZero gives plain zero, not
        // negative zero.
        return 0.0;
    }
    const std::string text = (x < 0 ? "-" : "") + q + "e" + std::to_string(-d);
    return g_ascii_strtod(text.c_str(), nullptr);
}

}  // namespace kestrova::formulas
