// UTF-8 text seen through UTF-16 eyes: lengths, offsets and slices counted in UTF-16 code units
// (the unit every stored offset and length of the app uses), conversions to and from
// std::u16string, and tolerant code-point iteration.
//
// Ill-formed UTF-8 never causes undefined behaviour: each maximal ill-formed subpart (the
// longest prefix of a valid sequence, or one stray byte) reads as one U+FFFD, which is one
// UTF-16 code unit. Every function here agrees on that rule, so lengths, offsets and
// conversions stay consistent on damaged input.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace kestrova::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One decoded code point and where it sits in the UTF-8 text.
struct DecodedCodePoint {
    char32_t codePoint;  // U+FFFD for an ill-formed subpart
    std::size_t size;    // bytes consumed (1..4), never 0
    bool valid;          // false when codePoint replaces ill-formed bytes
};

// Decodes the code point that starts at byte `offset` (which must be < text.size()).
DecodedCodePoint decodeUtf8At(std::string_view text, std::size_t offset);

// Appends the UTF-8 form of `codePoint`; surrogates and values above U+10FFFF become U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

bool isValidUtf8(std::string_view text);

// The text with every ill-formed subpart replaced by U+FFFD (a copy when already valid).
std::string toWellFormedUtf8(std::string_view text);

// Number of UTF-16 code units of the text.
std::size_t utf16Length(std::string_view text);

// Maps a UTF-16 offset to a UTF-8 byte offset. Offsets past the end clamp to text.size(). An
// offset that falls between the two halves of a surrogate pair rounds down to the start of
// that character, so the result is always a character boundary.
std::size_t utf16ToUtf8Offset(std::string_view text, std::size_t utf16Offset);

// Maps a UTF-8 byte offset to a UTF-16 offset. Offsets past the end clamp to the UTF-16
// length; an offset inside a multi-byte character rounds down to that character's start.
std::size_t utf8ToUtf16Offset(std::string_view text, std::size_t byteOffset);

// The UTF-16 code units [start, end) of the text, as UTF-8, with the argument rules of
// JavaScript's String.prototype.substring: both ends clamp to [0, length] and are swapped when
// start > end. A cut through a surrogate pair leaves a lone half, which (as when such a string
// is encoded to UTF-8) becomes U+FFFD.
std::string utf16Substring(std::string_view text, std::size_t start, std::size_t end);

std::u16string toUtf16(std::string_view text);
// Whether UTF-16 text holds the ASCII character `ascii`, at memchr's speed: a note of megabytes
// is looked through after every keystroke.
bool containsAscii(std::u16string_view text, char ascii);
// Lone surrogates become U+FFFD.
std::string fromUtf16(std::u16string_view text);

// Forward range over the code points of a UTF-8 text: for (auto cp : CodePoints(text)).
// Each element carries the code point, its byte offset and its byte size. The text must
// outlive the loop (a temporary string in the range expression does not).
class CodePoints {
  public:
    struct Element {
        char32_t codePoint;
        std::size_t offset;
        std::size_t size;
        bool valid;
    };

    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Element;
        using difference_type = std::ptrdiff_t;
        using pointer = const Element*;
        using reference = const Element&;

        Iterator() = default;
        Iterator(std::string_view text, std::size_t offset) : text_(text), offset_(offset) {
            load();
        }
        reference operator*() const { return current_; }
        pointer operator->() const { return &current_; }
        Iterator& operator++() {
            offset_ += current_.size;
            load();
            return *this;
        }
        Iterator operator++(int) {
            Iterator copy = *this;
            ++*this;
            return copy;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) {
            return a.offset_ == b.offset_;
        }

      private:
        void load();

        std::string_view text_;
        std::size_t offset_ = 0;
        Element current_{};
    };

    explicit CodePoints(std::string_view text) : text_(text) {}
    Iterator begin() const { return Iterator(text_, 0); }
    Iterator end() const { return Iterator(text_, text_.size()); }

  private:
    std::string_view text_;
};

// Converts between byte offsets and UTF-16 offsets of one text cheaply when the queries move
// a little at a time (match after match, line after line): it walks from the previous answer
// in either direction instead of from the start. The text must outlive the cursor.
class Utf16Cursor {
  public:
    explicit Utf16Cursor(std::string_view text) : text_(text) {}

    // Same rounding and clamping as utf8ToUtf16Offset.
    std::size_t toUtf16(std::size_t byteOffset);
    // Same rounding and clamping as utf16ToUtf8Offset.
    std::size_t toUtf8(std::size_t utf16Offset);

  private:
    void moveToByte(std::size_t byteOffset);
    void stepBack();

    std::string_view text_;
    std::size_t byte_ = 0;
    std::size_t unit_ = 0;
};

}  // namespace kestrova::text
