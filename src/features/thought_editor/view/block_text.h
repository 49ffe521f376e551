// How one block of the document appears as one paragraph of the text buffer: its characters
// (Unicode code points, the buffer's unit), the characters put in front of its text (a task's
// check box), and the mapping between the model's UTF-16 offsets and buffer offsets.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor::view {

// A line break inside a block is shown as U+2028, which Pango breaks on but the buffer does not
// count as the end of a paragraph, so block i stays buffer line i.
inline constexpr char32_t kInnerLineBreak = U'\u2028';
inline constexpr char32_t kAnchorChar = U'\uFFFC';

// Buffer characters in front of the block's text: 1 for a task (its check box), else 0.
std::size_t prefixLength(const Block& block);
// Whether the block's text is edited in the buffer (the rest are one embedded widget).
inline bool isTextLine(const Block& block) {
    return block.isTextBlock();
}

// The text of a block as buffer characters: placeholders stay U+FFFC, "\n" becomes U+2028.
std::u32string bufferChars(const AttributedText& text);
// Back from buffer characters typed by the user: U+2028 becomes "\n".
std::u16string modelTextOf(std::u32string_view chars);

// Offset conversions over one text; out-of-range offsets are clamped to its end.
std::size_t utf16ToChars(std::u16string_view text, std::size_t utf16Offset);
std::size_t charsToUtf16(std::u16string_view text, std::size_t charOffset);

std::string toUtf8(std::u32string_view chars);
std::u32string fromUtf8(std::string_view utf8);

// The one replaced stretch between two versions of a line: remove `removed` characters at
// `start`, then insert `inserted` there.
struct TextPatch {
    std::size_t start = 0;
    std::size_t removed = 0;
    std::u32string inserted;
    bool empty() const { return removed == 0 && inserted.empty(); }
};
TextPatch diffChars(std::u32string_view before, std::u32string_view after);

// A paragraph longer than this shows as several buffer lines ("display segments") while the
// document keeps one block: GTK lays a buffer line out whole, and Pango's cost grows faster than
// the line (a 4 K-character token about 7 ms, 16 K about 65 ms, 200 K over half a second), so
// every caret placement and every load in a long line stalled the window for seconds.
inline constexpr std::size_t kSegmentChars = 4096;

// The character offsets in `chars` where a display segment after the first begins, each
// segment at most `limit` characters. A join falls after a space or line break near the limit
// when there is one, and never inside a grapheme cluster (an accent, an emoji sequence).
std::vector<std::size_t> segmentJoins(std::u32string_view chars, std::size_t limit = kSegmentChars);
// Whether a join may fall before chars[at] (an extended grapheme cluster boundary).
bool isClusterBoundary(std::u32string_view chars, std::size_t at);

}  // namespace kestrova::thought_editor::view
