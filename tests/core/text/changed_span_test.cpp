/*
 * Compares the UTF-16 length change that utf16LengthChange reports with the one found by counting
 * both texts whole. A table of chosen edits also checks the bounds that changedSpan returns, and
 * random edits at arbitrary byte positions then check the length change alone. Both parts take
 * their expected value from wholeDifference.
 */
#include "core/text/changed_span.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/text/utf.h"

namespace kestrova::text {
namespace {

// Both lengths become signed before the subtraction, because a shrinking text needs a negative
// result: from "a" plus an emoji to nothing is 0 - 3 = -3.
std::int64_t wholeDifference(const std::string& before, const std::string& after) {
    return static_cast<std::int64_t>(utf16Length(after)) -
           static_cast<std::int64_t>(utf16Length(before));
}

// The span holds every difference and ends at cuts; the length change read over it is the whole
// lengths' difference, for edits anywhere and bytes that a change completes or breaks apart.
TEST(ChangedSpan, TheLengthChangeOverTheSpanIsTheWholeLengthsDifference) {
    std::string longText;
    for (int i = 0; i < 30000; ++i) {
        longText += i % 5 == 0 ? "\xF0\x9F\x98\x80 " : "caf\xC3\xA9 ";
    }
    std::string longMiddle = longText;
    // Five rounds of the loop add 5 + 4 * 6 = 29 bytes, so the middle, byte 87000, falls between
    // two whole characters.
    longMiddle.insert(longText.size() / 2, "\xE2\x82\xAC");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"", "a\xF0\x9F\x98\x80"},
        {"a\xF0\x9F\x98\x80", ""},
        {"abc", "abc"},
        {"abc", "xabc"},
        {"abc", "abcx"},
        {"a\xF0\x9F\x98\x80z", "a\xF0\x9F\x98\x81z"},  // one emoji for another: last byte only
        {"a\xF0\x9F\x98z", "a\xF0\x9F\x98\x80z"},      // a cut sequence completed
        {"a\xF0\x9F\x98\x80z", "a\xF0\x9F\x98z"},      // and cut again
        {"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3"},          // no ASCII byte at all
        {"\x80\x80x", "\x80x\x80x"},
        {longText, longMiddle},
        {longText, longText.substr(1)},
        {longText, longText.substr(0, longText.size() - 1)}};
    for (const auto& [before, after] : cases) {
        EXPECT_EQ(utf16LengthChange(before, after), wholeDifference(before, after))
            << ::testing::PrintToString(before.substr(0, 40)) << " -> "
            << ::testing::PrintToString(after.substr(0, 40));
        // Only 'z' is a cut here. For the swapped emoji no 'z' comes earlier, so start must be 0
        // although the first differing byte is at index 4.
        const ChangedSpan span = changedSpan(before, after, [](char c) { return c == 'z'; });
        EXPECT_EQ(before.substr(0, span.start), after.substr(0, span.start));
        EXPECT_EQ(before.substr(span.endBefore), after.substr(span.endAfter));
        EXPECT_TRUE(span.start == 0 || before[span.start - 1] == 'z');
        EXPECT_TRUE(span.endBefore == before.size() || before[span.endBefore] == 'z');
    }

    // Lone lead and continuation bytes can join with their neighbours into a whole character or
    // stay ill-formed.
    const std::vector<std::string> pieces = {"a",    "z",    "\xC3\xA9", "\xF0\x9F\x98\x80", "\xF0",
                                             "\x9F", "\x80", "\xE2\x82", "\xED\xA0\x80"};
    std::mt19937 random(7);
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int round = 0; round < 3000; ++round) {
        std::string before;
        for (std::size_t i = 0, n = pick(24); i < n; ++i) {
            before += pieces[pick(pieces.size())];
        }
        std::string after = before;
        // The position may equal the size, so an edit can append. The + 1 also keeps pick from
        // getting 0, for which n - 1 would wrap around.
        const std::size_t at = pick(after.size() + 1);
        std::string put;
        for (std::size_t i = 0, n = pick(3); i < n; ++i) {
            put += pieces[pick(pieces.size())];
        }
        after.replace(at, std::min(pick(4), after.size() - at), put);
        ASSERT_EQ(utf16LengthChange(before, after), wholeDifference(before, after))
            << ::testing::PrintToString(before) << " -> " << ::testing::PrintToString(after);
    }
}

}  // namespace
}  // namespace kestrova::text
