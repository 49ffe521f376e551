// Offsets inside one block's text as the model counts them (UTF-16 code units) and as a text
// buffer counts them (Unicode code points). They differ only past characters outside the Basic
// Multilingual Plane (emoji and the like), which take two UTF-16 units and one buffer
// character; an inline placeholder (U+FFFC) is one in both.
#pragma once

#include <cstddef>
#include <string_view>

#include "document/attributed_text.h"

namespace kestrova::thought_editor {

// Code points in the text (a lone surrogate counts as one).
std::size_t bufferLength(std::u16string_view text);

// UTF-16 offset → buffer offset. Past the end clamps to the end; an offset between the two
// halves of a pair rounds down to the start of that character.
std::size_t bufferOffsetFromUtf16(std::u16string_view text, std::size_t utf16Offset);

// Buffer offset → UTF-16 offset. Past the end clamps to the UTF-16 length.
std::size_t utf16OffsetFromBuffer(std::u16string_view text, std::size_t bufferOffset);

inline std::size_t bufferLength(const AttributedText& text) {
    return bufferLength(text.text);
}
inline std::size_t bufferOffsetFromUtf16(const AttributedText& text, std::size_t utf16Offset) {
    return bufferOffsetFromUtf16(text.text, utf16Offset);
}
inline std::size_t utf16OffsetFromBuffer(const AttributedText& text, std::size_t bufferOffset) {
    return utf16OffsetFromBuffer(text.text, bufferOffset);
}

}  // namespace kestrova::thought_editor
