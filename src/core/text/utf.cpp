/*
 * Decodes, encodes and measures UTF-8 while counting in UTF-16 code units. The walks over UTF-8
 * step with decodeUtf8At, some after a shortcut for ASCII bytes, and advance by the size it
 * reports; that size is at least 1 even for damaged bytes, so they make progress. Because they
 * share this one decoder, lengths, offsets and conversions agree on where a character ends.
 * Utf16Cursor keeps a matching byte and unit position between calls, so one cursor must not be
 * used from several threads at once.
 */
#include "core/text/utf.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kestrova::text {
namespace {

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Code points above U+FFFF need a surrogate pair. U+FFFD, which stands for ill-formed bytes,
// counts as one unit.
std::size_t utf16Units(char32_t cp) {
    return cp >= 0x10000 ? 2 : 1;
}

void appendReplacement(std::string& out) {
    out.append("\xEF\xBF\xBD");
}

}  // namespace

// The lead byte fixes how many bytes must follow and which values the second one may take.
// Narrowing that second byte is enough to reject overlong forms, surrogates and values above
// U+10FFFF, so the finished code point needs no range check.
DecodedCodePoint decodeUtf8At(std::string_view text, std::size_t offset) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = at(offset);
    if (b0 < 0x80) {
        return {b0, 1, true};
    }
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    char32_t cp;
    // C0 and C1 could only start overlong forms, so two-byte leads begin at C2. They fall to the
    // last branch together with stray continuation bytes and F5 to FF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) {
            lo = 0xA0;  // no overlong forms
        } else if (b0 == 0xED) {
            hi = 0x9F;  // no surrogates
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) {
            lo = 0x90;
        } else if (b0 == 0xF4) {
            hi = 0x8F;  // nothing above U+10FFFF
        }
    } else {
        return {kReplacementCharacter, 1, false};
    }
    std::size_t size = 1;
    for (std::size_t k = 0; k < need; ++k) {
        const std::size_t i = offset + size;
        if (i >= text.size()) {
            return {kReplacementCharacter, size, false};
        }
        const unsigned char b = at(i);
        const bool ok = k == 0 ? (b >= lo && b <= hi) : isContinuation(b);
        if (!ok) {
            // The offending byte is not consumed, since it may start a character of its own: E2 82
            // 41 reads as one U+FFFD of size 2, and the next call decodes "A".
            return {kReplacementCharacter, size, false};
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (b & 0x3F);
        ++size;
    }
    return {cp, size, true};
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            appendReplacement(out);
            return;
        }
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        appendReplacement(out);
    }
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Eight ASCII bytes at a time: most text is.
        if (text.size() - i >= 8) {
            std::uint64_t word = 0;
            // memcpy reads the word without needing aligned text. The mask tests the top bit of
            // all eight bytes, so byte order does not matter.
            std::memcpy(&word, text.data() + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const auto d = decodeUtf8At(text, i);
        if (!d.valid) {
            return false;
        }
        i += d.size;
    }
    return true;
}

std::string toWellFormedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto d = decodeUtf8At(text, i);
        if (d.valid) {
            out.append(text.substr(i, d.size));
        } else {
            appendReplacement(out);
        }
        i += d.size;
    }
    return out;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            ++units;
            continue;
        }
        const auto d = decodeUtf8At(text, i);
        units += utf16Units(d.codePoint);
        i += d.size;
    }
    return units;
}

namespace {

// One character boundary expressed in both units; the two fields must always describe the same
// place.
struct Position {
    std::size_t byte;
    std::size_t units;
};

// Walks to the last character boundary at or before a UTF-16 offset.
Position advanceTo(std::string_view text, std::size_t utf16Offset) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size() && units < utf16Offset) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            ++units;
            continue;
        }
        const auto d = decodeUtf8At(text, i);
        const std::size_t w = utf16Units(d.codePoint);
        // For a text of one emoji and offset 1, the width 2 does not fit, so the result stays at
        // byte 0 and unit 0.
        if (units + w > utf16Offset) {
            break;  // the offset splits a surrogate pair
        }
        units += w;
        i += d.size;
    }
    return {i, units};
}

}  // namespace

std::size_t utf16ToUtf8Offset(std::string_view text, std::size_t utf16Offset) {
    return advanceTo(text, utf16Offset).byte;
}

std::size_t utf8ToUtf16Offset(std::string_view text, std::size_t byteOffset) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            if (i + 1 > byteOffset) {
                break;
            }
            ++i;
            ++units;
            continue;
        }
        const auto d = decodeUtf8At(text, i);
        // A character counts only when it ends at or before the offset: byte 1 of a two-byte "é"
        // gives 0, byte 2 gives 1.
        if (i + d.size > byteOffset) {
            break;
        }
        units += utf16Units(d.codePoint);
        i += d.size;
    }
    return units;
}

std::string utf16Substring(std::string_view text, std::size_t start, std::size_t end) {
    if (start > end) {
        std::swap(start, end);
    }
    std::string out;
    if (start == end) {
        return out;
    }
    // Skip to `start`; a start inside a surrogate pair keeps the lone low half.
    auto [i, units] = advanceTo(text, start);
    // advanceTo stops short of start either at the end of the text or before a split pair; the
    // second test tells them apart. The whole character is then skipped and units becomes start +
    // 1: units 1 to 3 of an emoji followed by "a" give U+FFFD and "a".
    if (units < start && i < text.size()) {
        appendReplacement(out);
        const auto d = decodeUtf8At(text, i);
        units += utf16Units(d.codePoint);
        i += d.size;
    }
    // Copy whole runs of well-formed text; replace ill-formed bytes and a trailing lone half.
    std::size_t runStart = i;
    while (i < text.size() && units < end) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            ++units;
            continue;
        }
        const auto d = decodeUtf8At(text, i);
        const std::size_t w = utf16Units(d.codePoint);
        // Writes the pending run up to this character, then U+FFFD in its place. Units 0 to 2 of
        // "a" followed by an emoji give "a" and U+FFFD. The new run starts after the character,
        // exactly where i lands below, so nothing is copied twice.
        if (!d.valid || units + w > end) {
            out.append(text.substr(runStart, i - runStart));
            appendReplacement(out);
            runStart = i + d.size;
        }
        units += w;
        i += d.size;
    }
    // Writes the last run, which is empty when the loop ended on a replacement.
    out.append(text.substr(runStart, i - runStart));
    return out;
}

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto d = decodeUtf8At(text, i);
        if (d.codePoint >= 0x10000) {
            // The 20 bits left after the subtraction split into two halves of ten: U+1F600 gives
            // 0xF600, then D83D and DE00.
            const char32_t v = d.codePoint - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(d.codePoint));
        }
        i += d.size;
    }
    return out;
}

std::string fromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        // Only a high half directly followed by a low half is joined, and the extra ++i below then
        // steps over the low half.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            appendUtf8(out, cp);
            ++i;
        } else {
            appendUtf8(out, u);  // a lone surrogate becomes U+FFFD here
        }
    }
    return out;
}

void CodePoints::Iterator::load() {
    if (offset_ >= text_.size()) {
        // Clamping the offset makes a finished iterator equal to end(), and the size of 0 keeps a
        // further ++ in place.
        offset_ = text_.size();
        current_ = {0, offset_, 0, true};
        return;
    }
    const auto d = decodeUtf8At(text_, offset_);
    current_ = {d.codePoint, offset_, d.size, d.valid};
}

// Needs byte_ > 0, which both callers ensure by stepping back only while the position is beyond a
// smaller target.
void Utf16Cursor::stepBack() {
    // Every byte that is not a continuation byte starts a unit, and a continuation byte that
    // the nearest such byte does not reach is a unit of its own; so one look back suffices.
    std::size_t s = byte_;
    // A sequence has at most four bytes, so its lead byte cannot lie further back than this.
    const std::size_t floor = byte_ >= 4 ? byte_ - 4 : 0;
    while (s > floor && isContinuation(static_cast<unsigned char>(text_[s - 1]))) {
        --s;
    }
    std::size_t start = byte_ - 1;
    char32_t cp = kReplacementCharacter;
    if (s > floor) {
        const std::size_t lead = s - 1;
        const auto d = decodeUtf8At(text_, lead);
        // The lead owns these bytes only if its sequence ends exactly here. After E2 82 AC the
        // step goes back three bytes; after 41 80 the "A" ends one byte early, so the 80 is
        // stepped over alone as one U+FFFD.
        if (lead + d.size == byte_) {
            start = lead;
            cp = d.codePoint;
        }
    }
    byte_ = start;
    unit_ -= utf16Units(cp);
}

// Backs up to a boundary at or before the target, then goes forward while whole characters still
// fit. That gives the same rounding from either direction, and a target past the end stops at the
// end.
void Utf16Cursor::moveToByte(std::size_t target) {
    while (byte_ > target) {
        stepBack();
    }
    while (byte_ < text_.size()) {
        const auto d = decodeUtf8At(text_, byte_);
        if (byte_ + d.size > target) {
            break;
        }
        byte_ += d.size;
        unit_ += utf16Units(d.codePoint);
    }
}

std::size_t Utf16Cursor::toUtf16(std::size_t byteOffset) {
    moveToByte(byteOffset);
    return unit_;
}

// Moves byte_ and unit_ together, so calls to toUtf8 and toUtf16 can be mixed freely on one
// cursor.
std::size_t Utf16Cursor::toUtf8(std::size_t utf16Offset) {
    while (unit_ > utf16Offset) {
        stepBack();
    }
    while (byte_ < text_.size()) {
        const auto d = decodeUtf8At(text_, byte_);
        const std::size_t w = utf16Units(d.codePoint);
        if (unit_ + w > utf16Offset) {
            break;
        }
        byte_ += d.size;
        unit_ += w;
    }
    return byte_;
}

bool containsAscii(std::u16string_view text, char ascii) {
    if constexpr (std::endian::native != std::endian::little) {
        return text.find(static_cast<char16_t>(ascii)) != std::u16string_view::npos;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // The size is even, so an even hit always has its high byte inside the text.
    const std::size_t size = text.size() * 2;
    std::size_t from = 0;
    while (from < size) {
        const void* hit = std::memchr(bytes + from, ascii, size - from);
        if (hit == nullptr) {
            return false;
        }
        const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - bytes);
        // A unit's low byte comes first: the character itself is that byte with a zero after it.
        if (at % 2 == 0 && bytes[at + 1] == 0) {
            return true;
        }
        // The hit belonged to another character, so the search resumes one byte on. Looking for
        // "0" (0x30), U+3000 has that byte at an odd place, and U+0130 has it at an even place but
        // followed by 01.
        from = at + 1;
    }
    return false;
}

}  // namespace kestrova::text
