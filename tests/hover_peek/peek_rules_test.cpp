// The peek card's place, age line, preview lines and the reference forms.
#include <gtest/gtest.h>

#include "features/hover_peek/logic/peek_rules.h"

namespace kestrova::peek {
namespace {

TEST(PeekRules, PlacementClampsTheLeftEdgeAndGoesAboveOnlyWhenTheCardFits) {
    EXPECT_EQ(placePeekCard({480, 400, 20, 20}, 500).left, 168);  // right edge of 500
    EXPECT_EQ(placePeekCard({2, 400, 20, 20}, 500).left, 12);
    EXPECT_EQ(placePeekCard({100, 400, 20, 20}, 300).left, 12);  // window too narrow
    EXPECT_EQ(placePeekCard({100, 400, 20, 20}, 1600).left, 100);

    struct Case {
        double top;
        bool above;
    };
    // 208..268 from the top used to open above with its top cut off.
    for (const Case& c :
         {Case{40, false}, Case{209, false}, Case{267, false}, Case{268, true}, Case{600, true}}) {
        SCOPED_TRACE(c.top);
        const auto p = placePeekCard({100, c.top, 50, 20}, 800);
        EXPECT_EQ(p.above, c.above);
        EXPECT_EQ(p.edge, c.above ? c.top - 8 : c.top + 28);
        if (p.above) {
            EXPECT_GE(p.edge - kPeekCardMaxHeight, 0);
        }
    }
}

// A row under a search field: the card that would open over the field goes beside the row when
// the window has room, else below it; one that clears the field stays above.
TEST(PeekRules, TheCardNeverCoversTheSearchField) {
    const PeekRect field{170, 270, 560, 40};
    const PeekRect row{170, 360, 560, 40};
    const auto below = placePeekCard(row, 900, field);
    EXPECT_FALSE(below.above);
    EXPECT_EQ(below.edge, 408);
    const auto beside = placePeekCard(row, 1600, field);
    EXPECT_FALSE(beside.above);
    EXPECT_EQ(beside.left, 738);
    EXPECT_EQ(beside.edge, 360);
    const PeekRect far{170, 700, 560, 40};
    const auto above = placePeekCard(far, 900, field);
    EXPECT_TRUE(above.above);
    EXPECT_EQ(above.edge, 692);
}

TEST(PeekRules, RelativeAge) {
    using namespace std::chrono;
    const DateTime now = DateTime::fromSeconds(1'700'000'000);
    struct Case {
        Duration ago;
        const char* text;
    };
    for (const Case& c : {Case{seconds(59), "just now"}, Case{minutes(12), "12m ago"},
                          Case{minutes(90), "1h ago"}, Case{hours(23), "23h ago"},
                          Case{hours(24 * 29), "29d ago"}, Case{hours(24 * 30), "1mo ago"},
                          Case{hours(24 * 45), "1mo ago"}, Case{hours(24 * 75), "2mo ago"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(peekRelativeAge(now - c.ago, now), c.text);
    }
}

TEST(PeekRules, PreviewKeepsTheFirstFifteenNonBlankLines) {
    std::string text;
    for (int i = 1; i <= 20; ++i) {
        text += "line " + std::to_string(i) + "\n \n";
    }
    std::string expected;
    for (int i = 1; i <= 15; ++i) {
        expected += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
    }
    EXPECT_EQ(peekPreviewText(text, "ignored"), expected);
    // Lines are kept as written; only the whole text is trimmed.
    EXPECT_EQ(peekPreviewText("  \n ", " From the preview \n\nsecond"),
              "From the preview \nsecond");
    EXPECT_EQ(peekPreviewText("", ""), "");
}

TEST(PeekRules, DecimalReferencesAreTheIdsSqliteWrites) {
    EXPECT_EQ(decimalThoughtId("42"), 42);
    EXPECT_EQ(decimalThoughtId("0"), 0);
    EXPECT_EQ(decimalThoughtId("-3"), -3);
    for (const char* other :
         {"", "042", "+4", "4a", "-0", "-", "3.0", "99999999999999999999", "2f1c-uuid"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(decimalThoughtId(other).has_value());
    }
}

}  // namespace
}  // namespace kestrova::peek
