/*
 * Turns text into percent-encoded form and back. Both encoders run the same loop in encode and
 * differ only in the predicate that names the bytes to keep. Decoding collects raw bytes in one
 * pass and checks the finished buffer for UTF-8, because the bytes of one character may be spread
 * over several escapes.
 */
#include "core/text/percent.h"

#include "core/text/hex_digit.h"
#include "core/text/utf.h"

namespace kestrova::text {
namespace {

bool isAsciiAlnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isComponentSafe(unsigned char c) {
    switch (c) {
        case '-':
        case '_':
        case '.':
        case '!':
        case '~':
        case '*':
        case '\'':
        case '(':
        case ')':
            return true;
        default:
            return isAsciiAlnum(c);
    }
}

bool isPathSafe(unsigned char c, bool keepSlash) {
    switch (c) {
        case '-':
        case '_':
        case '.':
        case '~':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
        case ':':
        case '@':
            return true;
        case '/':
            return keepSlash;
        default:
            return isAsciiAlnum(c);
    }
}

template <typename Safe>
std::string encode(std::string_view input, Safe safe) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Owns the repaired copy that input then points into, so it must live until the loop below
    // ends.
    std::string cleaned;
    if (!isValidUtf8(input)) {
        cleaned = toWellFormedUtf8(input);
        input = cleaned;
    }
    std::string out;
    out.reserve(input.size());
    for (char ch : input) {
        // As a signed char, a byte such as 0xC3 would be negative and c >> 4 would index outside
        // kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (safe(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text, PlusSign plus) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2 and fails with i + 2 = 2,
            // while "%41" has size 3 and passes.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plus == PlusSign::AsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    // Checked on the whole buffer: "%C3%A9" gives two bytes that form one character, while "%C3"
    // alone is refused.
    if (!isValidUtf8(out)) {
        return std::nullopt;
    }
    return out;
}

std::string percentEncodeComponent(std::string_view text) {
    return encode(text, isComponentSafe);
}

std::string percentEncodePath(std::string_view text, bool keepSlash) {
    return encode(text, [keepSlash](unsigned char c) { return isPathSafe(c, keepSlash); });
}

}  // namespace kestrova::text
