/*
 * Checks which code points count as white space, how trimming treats them in UTF-8 text, and how
 * case mapping and folding behave beyond ASCII. White space comes in two sets, one behind the
 * functions with "js" in their names and one behind the plain ones, and the tests run both over
 * the same characters to pin the single difference. The case tests use characters whose mapping
 * changes length or depends on position, which a byte-by-byte or one-to-one mapping would get
 * wrong.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/text/case.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::text {
namespace {

std::string utf8(char32_t c) {
    std::string out;
    appendUtf8(out, c);
    return out;
}

TEST(Whitespace, JsAndAppSetsDifferOnlyInNextLine) {
    const char32_t both[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0xA0,   0x1680, 0x2000,
                             0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
    // Each padded text has the character at both ends, doubled at the back, and once in the
    // middle. Trimming has to remove the whole run at an end yet keep the inner one. The cast
    // makes the failure message show a number, as C++20 deletes the char32_t output operator for
    // narrow streams.
    for (const char32_t c : both) {
        EXPECT_TRUE(isJsWhitespace(c)) << std::hex << static_cast<std::uint32_t>(c);
        EXPECT_TRUE(isWhitespace(c)) << std::hex << static_cast<std::uint32_t>(c);
        const std::string padded = utf8(c) + "a" + utf8(c) + "b" + utf8(c) + utf8(c);
        EXPECT_EQ(jsTrim(padded), "a" + utf8(c) + "b") << std::hex << static_cast<std::uint32_t>(c);
        EXPECT_EQ(trim(padded), "a" + utf8(c) + "b") << std::hex << static_cast<std::uint32_t>(c);
    }
    EXPECT_FALSE(isJsWhitespace(0x85));
    EXPECT_TRUE(isWhitespace(0x85));
    EXPECT_EQ(jsTrim("\xC2\x85"
                     "a"),
              "\xC2\x85"
              "a");
    EXPECT_EQ(trim("\xC2\x85"
                   "a\xC2\x85"),
              "a");

    // Zero-width characters, U+180E and other controls are not white space.
    const char32_t neither[] = {0x200B, 0x200C, 0x200D, 0x2060, 0x180E, 0x00, 0x1F, 0x7F, 'a'};
    // Several of these sit right beside a white-space character, such as 0x1F before 0x20 and
    // 0x200B after 0x200A, so a range that is one too wide fails here.
    for (const char32_t c : neither) {
        EXPECT_FALSE(isJsWhitespace(c)) << std::hex << static_cast<std::uint32_t>(c);
        EXPECT_FALSE(isWhitespace(c)) << std::hex << static_cast<std::uint32_t>(c);
    }
}

TEST(Whitespace, OneSidedTrimsAndEdgeInputs) {
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(jsTrimLeft(bom + " x "), "x ");
    EXPECT_EQ(jsTrimRight(" x " + bom), " x");
    EXPECT_EQ(trimLeft("\t\nx\n"), "x\n");
    EXPECT_EQ(trimRight("\tx\n\r"), "\tx");
    EXPECT_EQ(trim(""), "");
    EXPECT_EQ(trim(" \t" + bom), "");
    // Ill-formed bytes are kept, and a stray continuation byte is not mistaken for the end of
    // a white-space character.
    EXPECT_EQ(trim(" \xFF "), "\xFF");
    // 80 80 is the tail of U+2000 (E2 80 80) and, in the next check, BB BF that of U+FEFF (EF BB
    // BF). Without the lead byte neither may be trimmed.
    EXPECT_EQ(trim("x\x80\x80"), "x\x80\x80");
    EXPECT_EQ(trim("x\xBB\xBF"), "x\xBB\xBF");
    // An emoji ends in bytes that look like white space when read backwards one byte at a time.
    EXPECT_EQ(trim("\xF0\x9F\x98\x80 "), "\xF0\x9F\x98\x80");
}

TEST(Case, FullMappingsInTheRootLocale) {
    struct Case {
        const char* input;
        const char* lower;
        const char* upper;
    };
    const Case cases[] = {
        {"Hello World", "hello world", "HELLO WORLD"},
        {"Stra\xC3\x9F"
         "e",
         "stra\xC3\x9F"
         "e",
         "STRASSE"},                                                 // ß -> SS
        {"\xC4\xB0stanbul", "i\xCC\x87stanbul", "\xC4\xB0STANBUL"},  // İ -> i + U+0307
        {"\xC4\xB1", "\xC4\xB1", "I"},                               // dotless ı
        {"I", "i", "I"},                                             // never Turkish ı
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82",  // final sigma
         "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},
        {"", "", ""},
    };
    // Results can differ from the input in byte length: İ grows from 2 bytes to 3 in lower case
    // and ı shrinks from 2 to 1 in upper case, so mapping in place would not work. The last Σ
    // becomes ς because it ends the word, so lowering needs context.
    for (const auto& c : cases) {
        EXPECT_EQ(toLower(c.input), c.lower) << c.input;
        EXPECT_EQ(toUpper(c.input), c.upper) << c.input;
    }
    EXPECT_EQ(toLower("A\xFF"
                      "B"),
              "a\xEF\xBF\xBD"
              "b");  // ill-formed byte -> U+FFFD
}

TEST(Case, FoldingMatchesAcrossCaseForms) {
    EXPECT_EQ(foldCase("Stra\xC3\x9F"
                       "e"),
              "strasse");
    EXPECT_TRUE(equalsIgnoreCase("STRASSE",
                                 "stra\xC3\x9F"
                                 "e"));
    EXPECT_TRUE(equalsIgnoreCase("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));
    EXPECT_FALSE(equalsIgnoreCase("abc", "abd"));
    // Both sides are compared in folded form: the text becomes "die grosse strasse", which holds
    // "strasse". Lowering alone would keep the ß and miss it.
    EXPECT_TRUE(
        containsIgnoreCase("Die Gro\xC3\x9F"
                           "e Stra\xC3\x9F"
                           "e",
                           "STRASSE"));
    // Folding takes Σ and ς both to σ, so position in the word does not matter here as it does in
    // toLower.
    EXPECT_TRUE(containsIgnoreCase("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCF\x82"));  // σ ~ ς
    // An empty needle is found in a non-empty text, while an empty text does not contain a
    // non-empty needle.
    EXPECT_TRUE(containsIgnoreCase("anything", ""));
    EXPECT_FALSE(containsIgnoreCase("", "a"));
    EXPECT_FALSE(containsIgnoreCase("Hello", "world"));
}

}  // namespace
}  // namespace kestrova::text
