/*
 * Each conversion walks the text from its start through unitsAt, which decides how far one
 * character reaches, so the length and both offset mappings agree on pairs and lone surrogates and
 * take time linear in the text.
 */
#include "document/buffer_offsets.h"

namespace kestrova::thought_editor {

namespace {

bool isHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
// Units of the character starting at i: a well-formed pair is two, anything else one.
std::size_t unitsAt(std::u16string_view text, std::size_t i) {
    return isHigh(text[i]) && i + 1 < text.size() && isLow(text[i + 1]) ? 2 : 1;
}

}  // namespace

std::size_t bufferLength(std::u16string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += unitsAt(text, i)) {
        ++n;
    }
    return n;
}

std::size_t bufferOffsetFromUtf16(std::u16string_view text, std::size_t utf16Offset) {
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t units = unitsAt(text, i);
        // With a pair at units 0 and 1, offset 1 stops here because 0 + 2 > 1 and gives 0; offset
        // 2 gives 1.
        if (i + units > utf16Offset) {
            break;
        }
        i += units;
        ++chars;
    }
    return chars;
}

std::size_t utf16OffsetFromBuffer(std::u16string_view text, std::size_t bufferOffset) {
    std::size_t i = 0;
    for (std::size_t chars = 0; chars < bufferOffset && i < text.size(); ++chars) {
        i += unitsAt(text, i);
    }
    return i;
}

}  // namespace kestrova::thought_editor
