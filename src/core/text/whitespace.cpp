/*
 * Cuts white space from the ends of UTF-8 text and returns views into the same bytes, so nothing
 * is copied. The public functions pair one of two character tests with a forward scan, a backward
 * scan or both. Either scan stops at the first character that is ill-formed or fails the test.
 */
#include "core/text/whitespace.h"

#include <cstddef>

#include "core/text/utf.h"

namespace kestrova::text {
namespace {

using Predicate = bool (*)(char32_t);

std::string_view trimStart(std::string_view text, Predicate isSpace) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto d = decodeUtf8At(text, i);
        if (!d.valid || !isSpace(d.codePoint)) {
            break;
        }
        i += d.size;
    }
    return text.substr(i);
}

std::string_view trimEnd(std::string_view text, Predicate isSpace) {
    std::size_t end = text.size();
    while (end > 0) {
        // White space is at most three bytes long; step back to the start of the last
        // character and check that it decodes to exactly the bytes before `end`.
        std::size_t start = end - 1;
        while (start > 0 && end - start < 3 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        const auto d = decodeUtf8At(text, start);
        // The size check catches stray continuation bytes. For a space followed by a lone 0x80,
        // the step back reaches the space, which decodes to one byte, not two, so the bad byte
        // stays. U+3000 (E3 80 80) decodes to three bytes ending exactly at `end` and is removed.
        if (!d.valid || start + d.size != end || !isSpace(d.codePoint)) {
            break;
        }
        end = start;
    }
    return text.substr(0, end);
}

}  // namespace

bool isJsWhitespace(char32_t c) {
    if (c <= 0x20) {
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    }
    // U+0085 falls in this range, which is why isWhitespace tests it separately.
    if (c < 0xA0) {
        return false;
    }
    switch (c) {
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

bool isWhitespace(char32_t c) {
    return c == 0x85 || isJsWhitespace(c);
}

std::string_view jsTrim(std::string_view text) {
    return trimEnd(trimStart(text, isJsWhitespace), isJsWhitespace);
}
std::string_view jsTrimLeft(std::string_view text) {
    return trimStart(text, isJsWhitespace);
}
std::string_view jsTrimRight(std::string_view text) {
    return trimEnd(text, isJsWhitespace);
}

std::string_view trim(std::string_view text) {
    return trimEnd(trimStart(text, isWhitespace), isWhitespace);
}
std::string_view trimLeft(std::string_view text) {
    return trimStart(text, isWhitespace);
}
std::string_view trimRight(std::string_view text) {
    return trimEnd(text, isWhitespace);
}

}  // namespace kestrova::text
