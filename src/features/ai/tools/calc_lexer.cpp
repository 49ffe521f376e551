/*
 * Turns a cleaned expression into tokens in one left-to-right scan, trying the matchers in a fixed
 * order at each position: whitespace, date, number, name, quoted text, brackets, commas,
 * operators. The match helpers return a byte length, with 0 for no match, and leave the position
 * alone; the push helper in tokenize stores a token and moves past it. Text that fits nothing ends
 * the scan with an AiCalculationException. The parser relies on the End token appended last.
 */
#include <unicode/uchar.h>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/tools/ai_calculation.h"
#include "features/ai/tools/calc_parser.h"

namespace kestrova::ai::calc {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t digitsFrom(std::string_view s, std::size_t i) {
    while (i < s.size() && isDigit(s[i])) {
        ++i;
    }
    return i;
}

// "\d{4}-\d{2}-\d{2}(?![\d.])" at i; the length of the match or 0.
std::size_t matchDate(std::string_view s, std::size_t i) {
    static constexpr std::string_view kShape = "dddd-dd-dd";
    if (s.size() - i < kShape.size()) {
        return 0;
    }
    for (std::size_t k = 0; k < kShape.size(); ++k) {
        const char c = s[i + k];
        if (kShape[k] == 'd' ? !isDigit(c) : c != '-') {
            return 0;
        }
    }
    // A digit or dot right after the shape means it is not a date: "2026-12-245" is left to be
    // read as 2026 - 12 - 245.
    const std::size_t end = i + kShape.size();
    if (end < s.size() && (isDigit(s[end]) || s[end] == '.')) {
        return 0;
    }
    return kShape.size();
}

// "(?:\d[\d_]*\.?\d*|\.\d+)(?:[eE][-+]?\d+)?" at i; the length of the match or 0.
std::size_t matchNumber(std::string_view s, std::size_t i) {
    std::size_t j = i;
    if (j < s.size() && isDigit(s[j])) {
        while (j < s.size() && (isDigit(s[j]) || s[j] == '_')) {
            ++j;
        }
        if (j < s.size() && s[j] == '.') {
            ++j;
        }
        j = digitsFrom(s, j);
    } else if (j + 1 < s.size() && s[j] == '.' && isDigit(s[j + 1])) {
        j = digitsFrom(s, j + 1);
    } else {
        return 0;
    }
    // An exponent counts only when digits follow it. "2e+3" is one number, but "2e+x" stops after
    // "2" and leaves "e" to be read as a name.
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) {
            ++k;
        }
        const std::size_t end = digitsFrom(s, k);
        if (end > k) {
            j = end;
        }
    }
    return j - i;
}

std::size_t matchName(std::string_view s, std::size_t i) {
    const text::DecodedCodePoint first = text::decodeUtf8At(s, i);
    if (!first.valid || !isNameStart(first.codePoint)) {
        return 0;
    }
    std::size_t j = i + first.size;
    // Stops at the first bytes that are not valid UTF-8 or not a name character, so j ends on a
    // character boundary.
    while (j < s.size()) {
        const text::DecodedCodePoint cp = text::decodeUtf8At(s, j);
        if (!cp.valid || !isNamePart(cp.codePoint)) {
            break;
        }
        j += cp.size;
    }
    return j - i;
}

}  // namespace

bool isNameStart(char32_t c) {
    return c == '_' || (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}

// Takes the whole Unicode number group, not just decimal digits, so "x²" is one name. Combining
// marks are in neither group and end a name.
bool isNamePart(char32_t c) {
    return isNameStart(c) || (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

bool isNameWord(std::string_view text) {
    return !text.empty() && matchName(text, 0) == text.size();
}

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    // Records start and end from i before moving i, so a token's range covers its source bytes
    // even when its text differs, as with quotes.
    const auto push = [&](TokenKind kind, std::string text, std::size_t length) {
        tokens.push_back(Token{kind, std::move(text), i, i + length});
        i += length;
    };
    while (i < s.size()) {
        const text::DecodedCodePoint cp = text::decodeUtf8At(s, i);
        if (cp.valid && text::isJsWhitespace(cp.codePoint)) {
            i += cp.size;
            continue;
        }
        // A date is not tried after a number or name: "x 2026-12-24" goes on as 2026, -, 12, -,
        // 24. Elsewhere dates must be tried before numbers, or matchNumber would take "2026" and
        // leave a subtraction.
        const bool afterOperand = !tokens.empty() && (tokens.back().kind == TokenKind::Number ||
                                                      tokens.back().kind == TokenKind::Name);
        if (!afterOperand) {
            if (const std::size_t n = matchDate(s, i)) {
                push(TokenKind::Date, std::string(s.substr(i, n)), n);
                continue;
            }
        }
        if (const std::size_t n = matchNumber(s, i)) {
            push(TokenKind::Number, std::string(s.substr(i, n)), n);
            continue;
        }
        if (const std::size_t n = matchName(s, i)) {
            push(TokenKind::Name, std::string(s.substr(i, n)), n);
            continue;
        }
        const char c = s[i];
        if (c == '"' || c == '\'') {
            // The text runs to the next quote of the same kind, with no escapes. A quote that is
            // never closed falls through to the "Unexpected" error.
            const std::size_t close = s.find(c, i + 1);
            if (close != std::string_view::npos) {
                push(TokenKind::String, std::string(s.substr(i + 1, close - i - 1)), close - i + 1);
                continue;
            }
        }
        // Square brackets become round ones here, and semicolons become commas below, so the
        // parser knows one form of each.
        if (c == '(' || c == '[') {
            push(TokenKind::Open, "(", 1);
            continue;
        }
        if (c == ')' || c == ']') {
            push(TokenKind::Close, ")", 1);
            continue;
        }
        if (c == ',' || c == ';') {
            push(TokenKind::Comma, ",", 1);
            continue;
        }
        bool matched = false;
        // Longer operators come first; with "*" ahead of "**", a power would split into two
        // products.
        for (const std::string_view op : {"**", "//", "+", "-", "*", "/", "%", "^", "!"}) {
            if (s.substr(i).starts_with(op)) {
                push(TokenKind::Operator, std::string(op), op.size());
                matched = true;
                break;
            }
        }
        if (matched) {
            continue;
        }
        if (c == '=' || c == '<' || c == '>') {
            throw AiCalculationException(
                "Give one expression to compute, without \"=\", \"<\", or \">\".");
        }
        if (c == '$' || cp.codePoint == U'€' || cp.codePoint == U'£' || cp.codePoint == U'¥') {
            throw AiCalculationException(
                "Leave currency out of the expression: write 12.5, not $12.5.");
        }
        // The decoded character, so a stray byte shows as U+FFFD and the message stays text.
        std::string character;
        text::appendUtf8(character, cp.codePoint);
        throw AiCalculationException("Unexpected \"" + character + "\" in the expression.");
    }
    tokens.push_back(Token{TokenKind::End, "", s.size(), s.size()});
    return tokens;
}

}  // namespace kestrova::ai::calc
