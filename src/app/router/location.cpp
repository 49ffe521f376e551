/*
 * Turns location text into a path and decoded query parameters, and turns those parts back into
 * text. The path stays percent-encoded throughout while the query is held decoded, so writing a
 * location copies the path and encodes only the names and values. Parsing cuts the fragment first,
 * then the query, then any scheme and host, and gives none when an escape in the path or query
 * does not decode. The integer parser stands apart and checks its range before each step.
 */
#include "app/router/location.h"

#include <limits>

#include "core/text/hex_digit.h"
#include "core/text/percent.h"
#include "core/text/whitespace.h"

namespace kestrova {

namespace {

bool isSchemeChar(char c, bool first) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) {
        return alpha;
    }
    return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Length of a leading "scheme:" (0 when there is none).
std::size_t schemeLength(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ':') {
            return i == 0 ? 0 : i + 1;
        }
        if (!isSchemeChar(text[i], i == 0)) {
            return 0;
        }
    }
    return 0;
}

using text::hexValue;

}  // namespace

std::optional<std::string> ParsedLocation::queryValue(std::string_view name) const {
    for (const auto& [key, value] : query) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> ParsedLocation::segments() const {
    std::vector<std::string_view> out;
    // The views point into this object's path, so they are valid only while the object lives and
    // its path is unchanged. Repeated slashes yield no empty segments: "/a//b" gives "a" and "b".
    std::string_view rest = path;
    while (!rest.empty()) {
        if (rest.front() == '/') {
            rest.remove_prefix(1);
            continue;
        }
        const std::size_t end = rest.find('/');
        out.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    return out;
}

std::optional<ParsedLocation> parseLocation(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // The fragment goes first so that a "?" inside it is not taken for the start of the query.
    // Without a "#", find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('#'));
    const std::size_t q = text.find('?');
    std::string_view path = text.substr(0, q);
    const std::string_view query = q == std::string_view::npos ? "" : text.substr(q + 1);

    if (const std::size_t scheme = schemeLength(path); scheme > 0) {
        path.remove_prefix(scheme);
        if (path.starts_with("//")) {
            const std::size_t slash = path.find('/', 2);
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash);
        }
    }
    // The path must decode, though it is kept as written.
    if (!text::percentDecode(path)) {
        return std::nullopt;
    }

    ParsedLocation out;
    out.path = path.empty() ? "/" : std::string(path);
    // "settings" becomes "/settings", so the path starts with a slash from here on. The size check
    // in the loop below keeps the root: "///" ends as "/".
    if (out.path.front() != '/') {
        out.path.insert(out.path.begin(), '/');
    }
    while (out.path.size() > 1 && out.path.back() == '/') {
        out.path.pop_back();
    }

    std::string_view rest = query;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        // Advanced before the empty check, so that skipping an empty pair, as in "a=1&&b=2", still
        // moves forward.
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        // Only the first "=" splits, so "a=b=c" has the value "b=c". Decoding comes after
        // splitting, which keeps an encoded "%26" or "%3D" inside its name or value.
        const std::size_t eq = pair.find('=');
        auto key = text::percentDecode(pair.substr(0, eq), text::PlusSign::AsSpace);
        auto value = text::percentDecode(
            eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1),
            text::PlusSign::AsSpace);
        if (!key || !value) {
            return std::nullopt;
        }
        // Names are compared after decoding. "a=1&b=2&a=3" gives a=3 and then b=2.
        bool replaced = false;
        for (auto& [k, v] : out.query) {
            if (k == *key) {
                v = std::move(*value);
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out.query.emplace_back(std::move(*key), std::move(*value));
        }
    }
    return out;
}

std::string encodeQueryComponent(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and the shift below would
        // index outside the table. As unsigned, 0xE9 gives "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string locationText(const ParsedLocation& location) {
    // The path is already encoded; encoding it again would turn "%20" into "%2520".
    std::string out = location.path.empty() ? std::string("/") : location.path;
    char separator = '?';
    for (const auto& [key, value] : location.query) {
        out += separator;
        out += encodeQueryComponent(key);
        out += '=';
        out += encodeQueryComponent(value);
        separator = '&';
    }
    return out;
}

std::optional<std::int64_t> parseLenientInt(std::string_view textIn) {
    std::string_view t = text::trim(textIn);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    // The sign is already gone, so "-0x10" gives -16. At least one character must follow the
    // prefix: a bare "0x" is read as decimal and fails at the "x".
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    if (t.empty()) {
        return std::nullopt;
    }
    // Accumulate as a magnitude so that the most negative value still fits.
    constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
    const std::uint64_t limit = negative ? kMaxPositive + 1 : kMaxPositive;
    std::uint64_t magnitude = 0;
    for (const char c : t) {
        const int digit = hexValue(c);
        if (digit < 0 || digit >= base) {
            return std::nullopt;
        }
        // Tests for overflow before multiplying, which could wrap around. For the positive limit
        // 9223372036854775807 and a magnitude of 922337203685477580, a last digit 7 passes, but
        // with 8 the quotient drops to 922337203685477579 and the text is refused.
        if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / base) {
            return std::nullopt;
        }
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
    }
    if (negative) {
        // The magnitude of the minimum is one above the largest int64_t, so it cannot be cast and
        // then negated like the others.
        return magnitude == kMaxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                             : -static_cast<std::int64_t>(magnitude);
    }
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace kestrova
