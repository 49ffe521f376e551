// The context ring's and sheet's figures, status and words.
#include <gtest/gtest.h>

#include <numbers>

#include "features/ai/chat/services/ai_chat_context_gauge.h"

namespace kestrova::ai {
namespace {

TEST(ContextGauge, FiguresPreferTheMeasuredUsage) {
    auto f = contextFigures(std::nullopt, 8192, 1200);
    EXPECT_EQ(f.window, 8192);
    EXPECT_EQ(f.used, 1200);
    EXPECT_EQ(f.threshold, 6963);  // floor(8192 × 0.85)
    // A measurement replaces all three estimates. Its own threshold of 20000 is taken as it is,
    // although 85 percent of the measured window would be 27852.
    f = contextFigures(AiMeasuredContext{5000, 32768, 20000, 1}, 8192, 1200);
    EXPECT_EQ(f.window, 32768);
    EXPECT_EQ(f.used, 5000);
    EXPECT_EQ(f.threshold, 20000);
    // Without a measured threshold the 85 percent rule applies to the measured window, 100 × 0.85
    // = 85, and not to the 8192 passed beside it.
    f = contextFigures(AiMeasuredContext{5000, 100, std::nullopt, 0}, 8192, 1200);
    EXPECT_EQ(f.threshold, 85);
    // Without a measurement the line says "Estimated" even though the second flag is on. That flag
    // only chooses between the two measured wordings.
    EXPECT_EQ(contextSourceLine(false, true), "Estimated for your next message");
    EXPECT_EQ(contextSourceLine(true, true), "Measured while the reply runs");
    EXPECT_EQ(contextSourceLine(true, false), "At the end of the last reply");
}

// The rows sit on the edges. A window of 0 gives fraction 0 and a default threshold of 0.85, and
// 9000 of 1000 is held at 1. With 849 of 1000 the label rounds up to 85 percent, but the status
// compares unrounded figures and stays normal. With 950 of 1000 the status is full although the
// threshold of 990 has not been reached.
TEST(ContextGauge, IndicatorCases) {
    struct Case {
        const char* name;
        AiContextFigures figures;
        double fraction;
        double threshold;
        AiContextStatus status;
        const char* label;
    };
    const Case cases[] = {
        {"window 0",
         {500, 0, 0},
         0,
         0.85,
         AiContextStatus::normal,
         "Context in use, 0 percent of the window"},
        {"over the window",
         {9000, 1000, 850},
         1,
         0.85,
         AiContextStatus::full,
         "Context in use, 100 percent of the window"},
        {"at the threshold",
         {850, 1000, 850},
         0.85,
         0.85,
         AiContextStatus::making,
         "Context in use, 85 percent of the window"},
        {"just below",
         {849, 1000, 850},
         0.849,
         0.85,
         AiContextStatus::normal,
         "Context in use, 85 percent of the window"},
        {"95 % over a late threshold",
         {950, 1000, 990},
         0.95,
         0.99,
         AiContextStatus::full,
         "Context in use, 95 percent of the window"},
    };
    for (const auto& c : cases) {
        const auto s = contextIndicatorState(c.figures);
        EXPECT_DOUBLE_EQ(s.fraction, c.fraction) << c.name;
        EXPECT_DOUBLE_EQ(s.thresholdFraction, c.threshold) << c.name;
        EXPECT_EQ(s.status, c.status) << c.name;
        EXPECT_EQ(s.accessibleLabel, c.label) << c.name;
    }
    EXPECT_EQ(contextIndicatorState({1234567, 2000000, 1700000}).tooltip,
              "Context: ~1,234,567 of 2,000,000 tokens\nClick for details");
    // The tooltip prints the used count as it came in, so a negative figure is not raised to 0
    // there.
    EXPECT_EQ(contextIndicatorState({-5, 1000, 850}).tooltip,
              "Context: ~-5 of 1,000 tokens\nClick for details");
}

TEST(ContextGauge, SheetCases) {
    // With an empty window, 0 used does reach the threshold of 0, yet the sheet must not claim to
    // be making room, and it has no threshold to mark.
    auto s = contextSheetState({0, 0, 0}, kEstimatedSource, 0);
    EXPECT_EQ(s.percent, 0);
    EXPECT_FALSE(s.makingRoom);
    EXPECT_FALSE(s.thresholdFraction);
    EXPECT_EQ(s.headline, "Room to keep thinking");
    EXPECT_EQ(s.windowLine, "0-token window · estimated for your next message");
    EXPECT_EQ(s.footer,
              "As this fills up, older tool results are summarized to make room for new ones.");

    // Usage above the window holds the percentage at 100 and the free count at 0, while the used
    // count still tells the real 140K. The last argument, 1 here, switches the footer from what
    // will happen to what has already happened.
    s = contextSheetState({140000, 128000, 108800}, kAtEndOfLastReply, 1);
    EXPECT_EQ(s.percent, 100);
    EXPECT_EQ(s.usedLine, "140K used · 0 free");
    EXPECT_TRUE(s.makingRoom);
    EXPECT_EQ(s.footer,
              "Older tool results were summarized to make room. The newest results stay in full.");

    // Used equals the threshold exactly, 0.85 × 128000 = 108800, which pins that making room
    // starts at the threshold and not one token after it.
    s = contextSheetState({108800, 128000, 108800}, kMeasuredWhileRunning, 0);
    EXPECT_TRUE(s.makingRoom);
    EXPECT_EQ(s.headline, "Making room for what’s next");
    EXPECT_EQ(s.percent, 85);
    ASSERT_TRUE(s.thresholdFraction);
    EXPECT_DOUBLE_EQ(*s.thresholdFraction, 0.85);
    EXPECT_EQ(s.windowLine, "128K-token window · measured while the reply runs");

    s = contextSheetState({1000, 1000, 1000}, kAtEndOfLastReply, 0);  // threshold at the end
    EXPECT_FALSE(s.thresholdFraction);
    EXPECT_EQ(contextSheetSubtitle("Gemma 4 E2B", false), "Gemma 4 E2B · on this device");
    EXPECT_EQ(contextSheetSubtitle("Sarvo", true), "Sarvo · cloud");
}

TEST(ContextGauge, CompactCounts) {
    // One decimal is kept below ten units and dropped when it is zero, so 1234 gives "1.2K", 12345
    // gives "12K" and 1000 gives "1K". The pair 999499 and 999500 guards the unit change: the
    // second would round to "1000K", so it has to move up to "1M". The sign is kept for negative
    // counts.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},         {999, "999"},     {1000, "1K"},   {1234, "1.2K"},    {12345, "12K"},
        {128000, "128K"}, {999499, "999K"}, {999500, "1M"}, {1500000, "1.5M"}, {-2500, "-2.5K"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(compactCount(n), text) << n;
}

TEST(ContextGauge, ArcSweep) {
    EXPECT_EQ(contextArcSweep(0), 0);
    // A tiny share would sweep only about 0.0006 radians, so it is raised to 0.06. Exactly 0 stays
    // 0, and anything above 1 stops at a full circle.
    EXPECT_DOUBLE_EQ(contextArcSweep(0.0001), 0.06);
    EXPECT_DOUBLE_EQ(contextArcSweep(0.5), std::numbers::pi);
    EXPECT_DOUBLE_EQ(contextArcSweep(3), 2 * std::numbers::pi);
}

}  // namespace
}  // namespace kestrova::ai
