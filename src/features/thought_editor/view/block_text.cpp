/*
 * Converts block text between the model's UTF-16, the text buffer's code points and UTF-8, and
 * works out small edits and split points on the code point form. bufferChars and modelTextOf carry
 * text to the buffer and back, while utf16ToChars and charsToUtf16 do the same for offsets; all
 * four must agree on what counts as one character, or carets and edits land in the wrong place.
 * segmentJoins relies on isClusterBoundary to place its cuts. The functions share no state.
 */
#include "features/thought_editor/view/block_text.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace kestrova::thought_editor::view {

// Buffer offsets in a task line are one higher than offsets in its text, because of the check box
// character. Code that maps between them has to add or subtract this length.
std::size_t prefixLength(const Block& block) {
    return block.kind == BlockKind::Task ? 1 : 0;
}

std::u32string bufferChars(const AttributedText& text) {
    std::u32string out;
    out.reserve(text.text.size());
    const auto& t = text.text;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char32_t c = t[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < t.size() && t[i + 1] >= 0xDC00 &&
            t[i + 1] < 0xE000) {
            // Joins a surrogate pair into one code point. D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600. The extra ++i skips the low half, which would otherwise be output
            // as a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;  // a lone surrogate cannot be shown; it still counts one unit
        } else if (c == U'\n') {
            c = kInnerLineBreak;
        }
        out.push_back(c);
    }
    return out;
}

std::u16string modelTextOf(std::u32string_view chars) {
    std::u16string out;
    out.reserve(chars.size());
    for (char32_t c : chars) {
        if (c == kInnerLineBreak) {
            out.push_back(u'\n');
        } else if (c >= 0x10000) {
            // The reverse of the pair arithmetic in bufferChars: the upper ten bits go into the
            // high surrogate, the lower ten into the low one.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// Counts the characters that begin before the offset. An offset between the halves of a pair
// counts the whole pair, so for one emoji both offset 1 and offset 2 give 1.
std::size_t utf16ToChars(std::u16string_view text, std::size_t utf16Offset) {
    const std::size_t end = std::min(utf16Offset, text.size());
    std::size_t chars = 0;
    for (std::size_t i = 0; i < end; ++i) {
        // A low surrogate that follows a high one belongs to the same character.
        if (!(i > 0 && text[i] >= 0xDC00 && text[i] < 0xE000 && text[i - 1] >= 0xD800 &&
              text[i - 1] < 0xDC00)) {
            ++chars;
        }
    }
    return chars;
}

std::size_t charsToUtf16(std::u16string_view text, std::size_t charOffset) {
    std::size_t i = 0;
    for (std::size_t c = 0; c < charOffset && i < text.size(); ++c) {
        // Uses the same pair test as bufferChars, so a lone surrogate advances one unit here and
        // is one character there.
        const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
        i += pair ? 2 : 1;
    }
    return i;
}

std::string toUtf8(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u32string fromUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte tells the sequence length. Zero marks a byte that cannot lead, such as a
        // stray continuation byte.
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // A bad lead byte or a sequence cut off by the end yields one U+FFFD and moves on a single
        // byte, so decoding picks up again at the next byte.
        if (n == 0 || i + n > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The shift keeps just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four.
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        out.push_back(c);
        i += n;
    }
    return out;
}

// Strips the common start, then the common end, and what is left between them is the patch. Equal
// inputs give an empty patch.
TextPatch diffChars(std::u32string_view before, std::u32string_view after) {
    std::size_t p = 0;
    const std::size_t limit = std::min(before.size(), after.size());
    while (p < limit && before[p] == after[p]) {
        ++p;
    }
    std::size_t s = 0;
    // The bound limit - p keeps the suffix from overlapping the prefix. From "aaa" to "aa" the
    // prefix takes 2, the suffix gets 0, and the patch removes one character at 2.
    while (s < limit - p && before[before.size() - 1 - s] == after[after.size() - 1 - s]) {
        ++s;
    }
    TextPatch patch;
    patch.start = p;
    patch.removed = before.size() - p - s;
    patch.inserted = std::u32string(after.substr(p, after.size() - p - s));
    return patch;
}

bool isClusterBoundary(std::u32string_view chars, std::size_t at) {
    if (at == 0 || at >= chars.size()) {
        return true;
    }
    // Between two ASCII characters there is always a boundary but inside CR LF.
    if (chars[at - 1] < 0x80 && chars[at] < 0x80) {
        return !(chars[at - 1] == U'\r' && chars[at] == U'\n');
    }
    // ICU over a window that starts at an ASCII character (a cluster never reaches back across
    // one but for CR LF), so runs of flags and emoji sequences are read from their start; at
    // most 128 back, so text without ASCII costs no more per join.
    std::size_t from = at - 1;
    while (from > 0 && at - from < 128 && (chars[from] >= 0x80 || chars[from] == U'\n')) {
        --from;
    }
    // A few characters after the position are included because the boundary also depends on what
    // follows it.
    const std::size_t to = std::min(chars.size(), at + 8);
    icu::UnicodeString window;
    int32_t atUnit = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (i == at) {
            // ICU counts in UTF-16 units, where a character above U+FFFF takes two, so the
            // position is read from the window's length and not from at - from.
            atUnit = window.length();
        }
        window.append(static_cast<UChar32>(chars[i]));
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator the position is accepted, so splitting still goes on.
    if (U_FAILURE(status) || !it) {
        return true;
    }
    it->setText(window);
    return it->isBoundary(atUnit) != 0;
}

std::vector<std::size_t> segmentJoins(std::u32string_view chars, std::size_t limit) {
    std::vector<std::size_t> joins;
    // With at least 16, limit / 8 is 2 or more, so the search for a space below has some positions
    // to try.
    if (limit < 16) {
        limit = 16;
    }
    std::size_t start = 0;
    // Each join lies past start, so the loop ends. 10000 letters without spaces at a limit of 4096
    // give joins at 4096 and 8192, and the last 1808 stay as the final segment.
    while (chars.size() - start > limit) {
        const std::size_t cut = start + limit;
        std::size_t join = 0;
        // After a space or an inner line break in the last eighth: the join reads as a wrap.
        for (std::size_t i = cut; i > cut - limit / 8; --i) {
            const char32_t c = chars[i - 1];
            if ((c == U' ' || c == kInnerLineBreak) && isClusterBoundary(chars, i)) {
                join = i;
                break;
            }
        }
        // Runs when no space was found and walks back from the cut to the nearest cluster
        // boundary, stopping before start + 1.
        for (std::size_t i = cut; join == 0 && i > start + 1; --i) {
            if (isClusterBoundary(chars, i)) {
                join = i;
            }
        }
        if (join == 0) {
            join = cut;  // one cluster longer than a segment: a code point boundary still
        }
        joins.push_back(join);
        start = join;
    }
    return joins;
}

}  // namespace kestrova::thought_editor::view
