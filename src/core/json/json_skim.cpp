// The readers of one value's text that skimJsonListItems hands on (json_skim.h).
#include "core/json/json_skim.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "core/json/json_plain_bytes.h"
#include "core/json/json_utf8.h"
#include "core/text/hex_digit.h"

namespace kestrova::json_span {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* afterSpace(const char* p, const char* end) {
    while (p != end && isSpace(*p)) {
        ++p;
    }
    return p;
}

// Past the closing quote of the string whose opening quote is at `p`.
const char* stringEnd(const char* p, const char* end) {
    // Steps over the opening quote first, or the loop would take it for the closing one.
    ++p;
    while (true) {
        p = json_detail::plainRunEnd(p, end);
        if (*p == '"') {
            return p + 1;
        }
        p += *p == '\\' ? 2 : 1;
    }
}

// Past the value whose first byte is at `p`.
const char* valueEnd(const char* p, const char* end) {
    if (*p == '"') {
        return stringEnd(p, end);
    }
    if (*p != '{' && *p != '[') {
        // Numbers, true, false and null have no closing mark, so they run up to whatever may
        // follow a value: `12}` ends after the 2. The test against `end` matters when the value
        // fills the whole text.
        while (p != end && !isSpace(*p) && *p != ',' && *p != '}' && *p != ']') {
            ++p;
        }
        return p;
    }
    // One counter serves braces and brackets, since the text is already known to pair them
    // properly. For `[1,{"a":"]"}],2` it goes 1, 2, 1, 0 and stops after the outer bracket; the
    // `]` inside the string is never counted, because strings are skipped whole.
    int depth = 0;
    while (true) {
        const char c = *p;
        if (c == '"') {
            p = stringEnd(p, end);
            continue;
        }
        ++p;
        if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return p;
        }
    }
}

// Reads exactly four hex digits, most significant first: `00e9` gives 14 after the third digit and
// 14 * 16 + 9 = 233 after the fourth.
int hex4At(const char* p) {
    int codepoint = 0;
    for (int i = 0; i < 4; ++i) {
        codepoint = codepoint * 16 + text::hexValue(p[i]);
    }
    return codepoint;
}

}  // namespace

// The first byte settles the kind in valid JSON; what is left for the default is a digit or a
// minus sign. `value` must not be empty and must not start with whitespace.
Kind kindOf(std::string_view value) {
    switch (value.front()) {
        case '{':
            return Kind::object;
        case '[':
            return Kind::array;
        case '"':
            return Kind::string;
        case 't':
        case 'f':
            return Kind::boolean;
        case 'n':
            return Kind::null;
        default:
            return Kind::number;
    }
}

bool isTrue(std::string_view value) {
    return value.front() == 't';
}

std::string_view stringOf(std::string_view value, std::string& scratch) {
    const std::string_view inner = value.substr(1, value.size() - 2);
    std::size_t at = inner.find('\\');
    if (at == std::string_view::npos) {
        return inner;
    }
    scratch.assign(inner.substr(0, at));
    while (at < inner.size()) {
        const char c = inner[at];
        if (c != '\\') {
            // Copies everything up to the next backslash in one go; the min turns "not found" into
            // the end of the string.
            const std::size_t next = std::min(inner.find('\\', at), inner.size());
            scratch.append(inner.substr(at, next - at));
            at = next;
            continue;
        }
        const char kind = inner[at + 1];
        at += 2;
        switch (kind) {
            case 'b':
                scratch += '\b';
                break;
            case 'f':
                scratch += '\f';
                break;
            case 'n':
                scratch += '\n';
                break;
            case 'r':
                scratch += '\r';
                break;
            case 't':
                scratch += '\t';
                break;
            case 'u': {
                int codepoint = hex4At(inner.data() + at);
                at += 4;
                if (codepoint >= 0xD800 && codepoint <= 0xDBFF) {
                    const int low = hex4At(inner.data() + at + 2);
                    at += 6;
                    codepoint = 0x10000 + ((codepoint - 0xD800) << 10) + (low - 0xDC00);
                }
                json_detail::appendUtf8(scratch, codepoint);
                break;
            }
            default:  // the quote, the backslash and the slash stand for themselves
                scratch += kind;
        }
    }
    return scratch;
}

void forEachMember(
    std::string_view object,
    const std::function<void(std::string_view key, std::string_view value)>& member) {
    const char* end = object.data() + object.size();
    const char* p = afterSpace(object.data() + 1, end);
    if (*p == '}') {
        return;
    }
    // Shared by all keys: a key that held an escape is a view into this buffer and is overwritten
    // by the next such key, so `member` must copy a key it wants to keep. Values are views of the
    // object's own text.
    std::string scratch;
    while (true) {
        const char* keyEnd = stringEnd(p, end);
        const std::string_view key =
            stringOf(std::string_view(p, static_cast<std::size_t>(keyEnd - p)), scratch);
        p = afterSpace(afterSpace(keyEnd, end) + 1, end);  // past the colon
        const char* valueStart = p;
        p = valueEnd(p, end);
        member(key, std::string_view(valueStart, static_cast<std::size_t>(p - valueStart)));
        p = afterSpace(p, end);
        // After a value only a comma or the object's closing brace can follow, so anything but a
        // comma ends the walk.
        if (*p != ',') {
            return;
        }
        p = afterSpace(p + 1, end);
    }
}

}  // namespace kestrova::json_span
