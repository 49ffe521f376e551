/*
 * Checks how captured text is cut into a title and an optional body, with string literals standing
 * for what a user typed. Lengths count UTF-16 units, so the cases sit at 479 to 481 units, where a
 * cut moves from one rule to the next.
 */
#include "notes/logic/capture_text.h"

#include <gtest/gtest.h>

namespace kestrova::notes {
namespace {

TEST(CaptureSplit, CutsLongTextsAtTheTitleLimit) {
    const std::string a480(480, 'a');
    struct Case {
        std::string text;
        std::string title;
        std::optional<std::string> body;
    };
    // White space around the text is dropped before the limit is measured, so the padded
    // 480-letter text still fits whole. The blank text ends as an empty title with no body.
    const Case cases[] = {
        {"  " + a480 + "  ", a480, std::nullopt},          // 480 units: title whole
        {a480 + "b", a480, "b"},                           // 481 without a break
        {a480 + "bc def", a480 + "bc", "def"},             // next space after 480
        {"first line\r\nsecond", "first line", "second"},  // CRLF first line
        {std::string(480, 'x') + "\nrest", std::string(480, 'x'), "rest"},  // line feed at 480
        {std::string(481, 'x') + "\nrest", std::string(481, 'x'), "rest"},  // at 481: word break
        {"   ", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const CaptureSplit split = splitCaptureText(c.text, std::nullopt);
        EXPECT_EQ(split.title, c.title) << c.text.substr(0, 20);
        EXPECT_EQ(split.body, c.body) << c.text.substr(0, 20);
    }
}

TEST(CaptureSplit, ExplicitBodyKeepsAMultiLineTitle) {
    const CaptureSplit split = splitCaptureText(" one\ntwo ", std::string("body"));
    EXPECT_EQ(split.title, "one\ntwo");
    EXPECT_EQ(split.body, "body");
    EXPECT_EQ(previewOfTitle(split.title), "one");
}

TEST(CaptureSplit, LimitCountsUtf16UnitsAndNeverSplitsASurrogatePair) {
    // 479 letters and an emoji (two units) end exactly at 481 units.
    const std::string text = std::string(479, 'a') + "\xF0\x9F\x98\x80" + "z";
    // Unit 480 falls between the two halves of the emoji, so the cut moves on to 481 and only "z"
    // is left for the body.
    const CaptureSplit split = splitCaptureText(text, std::nullopt);
    EXPECT_EQ(split.title, std::string(479, 'a') + "\xF0\x9F\x98\x80");
    EXPECT_EQ(split.body, "z");
}

TEST(CaptureSplit, WordBreakOnlyCountsSpaceTabAndLineFeed) {
    EXPECT_EQ(wordBreakIndex(u"ab\rc\u00A0d e", 0), 6);
    EXPECT_EQ(wordBreakIndex(u"abc", 1), -1);
    // A negative start searches from the beginning.
    EXPECT_EQ(wordBreakIndex(u"a b", -5), 1);
}

}  // namespace
}  // namespace kestrova::notes
