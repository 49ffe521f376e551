/*
 * Checks the conversions between UTF-8 and UTF-16 and the offset arithmetic that links them. Two
 * shared strings hold characters of one to four bytes, so byte and unit offsets drift apart, and
 * some tests add ill-formed bytes to them. Tables pin exact results, while other tests hold one
 * function against another: the cursor against the direct mapping, a substring against a slice of
 * the converted text.
 */
#include "core/text/utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrova::text {
namespace {

// "a😀b" is 1 + 4 + 1 bytes and 1 + 2 + 1 UTF-16 units; "é" is 2 bytes, 1 unit.
const std::string kEmoji =
    "a\xF0\x9F\x98\x80"
    "b";
// Ten bytes and five units: é takes 2 bytes and 1 unit, x 1 and 1, the emoji 4 and 2, the euro
// sign 3 and 1. Offsets listed in the tests below rest on these widths.
const std::string kMixed =
    "\xC3\xA9"
    "x\xF0\x9F\x98\x80\xE2\x82\xAC";  // é x 😀 €

TEST(Utf, LengthsCountUtf16Units) {
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length(kEmoji), 4u);
    EXPECT_EQ(utf16Length(kMixed), 5u);
    EXPECT_EQ(toUtf16(kEmoji), u"a\U0001F600b");
    EXPECT_EQ(fromUtf16(u"a\U0001F600b"), kEmoji);
}

TEST(Utf, OffsetMappingRoundsDownInsideCharacters) {
    // UTF-16 offset -> byte offset in "a😀b": 2 is between the surrogate halves.
    const std::vector<std::pair<std::size_t, std::size_t>> toBytes = {{0, 0}, {1, 1}, {2, 1},
                                                                      {3, 5}, {4, 6}, {99, 6}};
    for (const auto& [unit, byte] : toBytes) {
        EXPECT_EQ(utf16ToUtf8Offset(kEmoji, unit), byte) << unit;
    }
    // Byte offset -> UTF-16 offset; bytes 2..4 are inside the emoji.
    const std::vector<std::pair<std::size_t, std::size_t>> toUnits = {
        {0, 0}, {1, 1}, {2, 1}, {4, 1}, {5, 3}, {6, 4}, {99, 4}};
    for (const auto& [byte, unit] : toUnits) {
        EXPECT_EQ(utf8ToUtf16Offset(kEmoji, byte), unit) << byte;
    }
}

TEST(Utf, CursorAgreesWithTheDirectMappingInBothDirections) {
    // Twenty bytes and twelve units. The 0xFF at byte 10 and the cut sequence at bytes 17 and 18
    // each count as one unit.
    const std::string text = kMixed + "\xFF" + kEmoji + "\xE2\x82" + "z";
    Utf16Cursor cursor(text);
    // One cursor serves all the queries, so the order jumps back and forth, and past the end with
    // 100: no answer may depend on the query before it.
    const std::size_t byteOrder[] = {9, 0, 15, 3, 17, 16, 2, 100, 1, 8, 10, 11, 4, 14, 18, 5};
    for (const std::size_t b : byteOrder) {
        EXPECT_EQ(cursor.toUtf16(b), utf8ToUtf16Offset(text, b)) << b;
    }
    // The same cursor goes on from where the byte queries left it. Unit 3 falls between the halves
    // of the first emoji, 12 is the end and 50 lies beyond it.
    const std::size_t unitOrder[] = {7, 0, 3, 12, 4, 2, 9, 1, 6, 50, 5};
    for (const std::size_t u : unitOrder) {
        EXPECT_EQ(cursor.toUtf8(u), utf16ToUtf8Offset(text, u)) << u;
    }
}

TEST(Utf, SubstringFollowsJavaScriptSubstring) {
    struct Case {
        std::size_t start, end;
        std::string expected;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {0, 4, kEmoji},
        {1, 3, "\xF0\x9F\x98\x80"},
        {3, 1, "\xF0\x9F\x98\x80"},  // swapped arguments
        {0, 2, "a" + fffd},          // cut after the high surrogate
        {2, 4, fffd + "b"},          // cut before the low surrogate
        {2, 2, ""},
        {2, 3, fffd},
        {3, 99, "b"},
        {50, 99, ""},
    };
    // Offsets are clamped to the length, 4, and taken in ascending order. Unlike the offset
    // mapping, a cut inside a surrogate pair does not round: the lone half becomes U+FFFD, unless
    // the range is empty, as in 2..2.
    for (const auto& c : cases) {
        EXPECT_EQ(utf16Substring(kEmoji, c.start, c.end), c.expected) << c.start << ".." << c.end;
    }
}

TEST(Utf, SubstringAgreesWithSlicingTheUtf16FormEverywhere) {
    // ASCII, two-, three- and four-byte characters and ill-formed bytes, side by side.
    const std::string text = "ab" + kMixed + "\xFF\xE2\x82" + kEmoji + "\xF0\x9F\x98\x80z";
    const std::u16string wide = toUtf16(text);
    for (std::size_t s = 0; s <= wide.size() + 1; ++s) {
        for (std::size_t e = s; e <= wide.size() + 1; ++e) {
            // The clamp is needed because std::u16string::substr throws when its position is
            // greater than the size. Since e starts at s, b - a cannot wrap below zero.
            const std::size_t a = std::min(s, wide.size());
            const std::size_t b = std::min(e, wide.size());
            const std::string expected = fromUtf16(wide.substr(a, b - a));
            ASSERT_EQ(utf16Substring(text, s, e), expected) << s << ".." << e;
            ASSERT_EQ(utf16Substring(text, e, s), expected) << e << ".." << s;
        }
    }
}

TEST(Utf, IllFormedInputBecomesReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string input;
        std::string wellFormed;
    };
    // Some literals are split because a letter such as b or A is also a hex digit and would be
    // read as part of the \x escape before it.
    const Case cases[] = {
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        {"\xC0\xAF", fffd + fffd},             // overlong: two stray bytes
        {"\xED\xA0\x80", fffd + fffd + fffd},  // an encoded surrogate
        {"\xE2\x82", fffd},                    // truncated: one maximal subpart
        {"\xE2\x82"
         "A",
         fffd + "A"},
        {"\xF0\x9F\x98", fffd},
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\x80\x80", fffd + fffd},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(isValidUtf8(c.input));
        EXPECT_EQ(toWellFormedUtf8(c.input), c.wellFormed);
        // The raw input must count as if already repaired: F0 9F 98 is 1 unit, F4 90 80 80 is 4.
        EXPECT_EQ(utf16Length(c.input), utf16Length(c.wellFormed));
        EXPECT_EQ(fromUtf16(toUtf16(c.input)), c.wellFormed);
    }
    EXPECT_TRUE(isValidUtf8(kMixed));
    EXPECT_EQ(fromUtf16(u"x\xD800y"), "x" + fffd + "y");  // lone surrogate
    // Long ASCII runs are checked eight bytes at a time: a bad or multi-byte sequence at any
    // place around those steps is still seen.
    for (std::size_t at = 0; at < 20; ++at) {
        std::string text(20, 'a');
        text.insert(at, "\xFF");
        EXPECT_FALSE(isValidUtf8(text)) << at;
        text = std::string(20, 'a');
        // At 6, 7, 14 and 15 the three bytes of the euro sign straddle a multiple of eight.
        text.insert(at, "\xE2\x82\xAC");
        EXPECT_TRUE(isValidUtf8(text)) << at;
        text.resize(at + 2);  // cut inside the sequence
        EXPECT_FALSE(isValidUtf8(text)) << at;
    }
}

TEST(Utf, CodePointIteration) {
    std::vector<char32_t> cps;
    std::vector<std::size_t> offsets;
    const std::string text = kMixed + "\xFF";
    for (const auto& e : CodePoints(text)) {
        cps.push_back(e.codePoint);
        offsets.push_back(e.offset);
    }
    EXPECT_EQ(cps, (std::vector<char32_t>{0xE9, 'x', 0x1F600, 0x20AC, 0xFFFD}));
    EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 2, 3, 7, 10}));
    std::string rebuilt;
    // Leaves out the 0xFF, which would come back as the three bytes of U+FFFD and break the
    // comparison.
    for (const auto& e : CodePoints(kMixed)) {
        appendUtf8(rebuilt, e.codePoint);
    }
    EXPECT_EQ(rebuilt, kMixed);
}

TEST(Utf, ContainsAsciiFindsOnlyTheWholeUnit) {
    const struct {
        std::u16string text;
        bool found;
    } cases[] = {
        {u"", false},
        {u"a = 1", true},
        {u"\u00e9t\u00e9=", true},
        {u"\u3d3d\u3d00", false},  // units whose bytes hold 0x3d, none of them '='
        {std::u16string(100000, u'x') + u"=", true},
    };
    // In little-endian order the fourth text is the bytes 3D 3D 00 3D, so even a search for the
    // byte pair 3D 00 would match, at odd offset 1. Matches have to be whole, aligned units.
    for (const auto& c : cases) {
        EXPECT_EQ(containsAscii(c.text, '='), c.found) << fromUtf16(c.text).size();
    }
    // The '=' sits right behind the end of the view, so reading past its length would find it.
    EXPECT_FALSE(containsAscii(std::u16string_view(u"a=b").substr(0, 1), '='));
}

}  // namespace
}  // namespace kestrova::text
