// The charts' and the sheet's geometry: axis maxima, the bars of each range, placement and
// scrolling, the data bounds, and the sheet's presentation sizes.
#include "features/recaps/models/recap_chart_geometry.h"
#include "features/recaps/models/recap_tap_motion.h"

#include <gtest/gtest.h>

namespace kestrova::recaps {
namespace {

// Builds consecutive days with the same word count. The default of 1 keeps each day non-zero, so
// the series is not taken for an empty one.
std::vector<RecapDayWordPoint> days(CivilDay first, int count, std::int64_t words = 1) {
    std::vector<RecapDayWordPoint> points;
    for (int i = 0; i < count; ++i) {
        points.push_back({recapDayKey(first.addDays(i)), words});
    }
    return points;
}

TEST(RecapChartGeometry, NiceMaximum) {
    // Zero and negative values give 1, so an axis never has a zero height. Small values such as 3
    // and 7 stay as they are, and larger ones go up to the next 1, 2 or 5 times a power of ten: 37
    // becomes 50 and 5001 becomes 10000.
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
        {-3, 1},  {0, 1},     {3, 3},     {7, 7},      {10, 10},     {11, 20},
        {37, 50}, {100, 100}, {101, 200}, {999, 1000}, {5001, 10000}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(niceMaximum(value), expected) << value;
    }
}

TEST(RecapChartGeometry, BarsPerRange) {
    // 420 days from 1 January 2024 cover that whole leap year and run to 23 February 2025, so
    // there is a later year to move to but no earlier one.
    const auto series = days({2024, 1, 1}, 420);
    const auto recent =
        wordChartBars(series, RecapWordTrendRange::past90Days, {2024, 1, 1}, 2024, {});
    ASSERT_EQ(recent.bars.size(), 90U);
    // The window ends at the last point of the series, not at the current date: 420 - 90 = 330 is
    // the index of its first day.
    EXPECT_EQ(recent.bars.front().day, (CivilDay{2024, 1, 1}.addDays(330)));
    EXPECT_EQ(recent.lastLabel, shortDateLabel(CivilDay{2024, 1, 1}.addDays(419)));

    const ChartBounds bounds = chartBoundsFor(series, {});
    // Any day of the month selects the whole month, here all 29 days of a leap February.
    const auto february =
        wordChartBars(series, RecapWordTrendRange::eachMonth, {2024, 2, 14}, 2024, bounds);
    EXPECT_EQ(february.bars.size(), 29U);
    EXPECT_EQ(february.title, "February 2024");
    EXPECT_EQ(february.firstLabel, "Feb 1");
    EXPECT_EQ(february.lastLabel, "Feb 29");
    // A month outside the data shows the nearest one and disables the way out.
    const auto early =
        wordChartBars(series, RecapWordTrendRange::eachMonth, {2020, 5, 1}, 2020, bounds);
    EXPECT_EQ(early.title, "January 2024");
    EXPECT_FALSE(early.previousEnabled);
    EXPECT_TRUE(early.nextEnabled);

    const auto year = wordChartBars(series, RecapWordTrendRange::eachYear, {}, 2024, bounds);
    EXPECT_EQ(year.bars.size(), 366U);
    EXPECT_EQ(year.lastLabel, "Dec 31");
    EXPECT_TRUE(year.nextEnabled);
    EXPECT_FALSE(year.previousEnabled);
    // 366 bars of 3.2 need 1,911.2 px.
    EXPECT_TRUE(placeBars(366, 3.2, 1911).scrolls);
    // The bars alone take 366 * 3.2 = 1,171.2 px and spacing makes up the rest, so 1911 is just
    // too narrow and 1912 just wide enough.
    EXPECT_FALSE(placeBars(366, 3.2, 1912).scrolls);

    // A key that is not a date is dropped, and a series left without usable points gives no bars.
    EXPECT_TRUE(
        wordChartBars({{"bad", 3}}, RecapWordTrendRange::past90Days, {}, 0, {}).bars.empty());
    // Here the date is valid but both values are zero, which also gives no bars.
    EXPECT_TRUE(stackChartBars({{"2024-01-01", 0, 0}}, RecapWordTrendRange::past90Days, {}, 0, {})
                    .bars.empty());
}

TEST(RecapChartGeometry, ActiveBarAndBounds) {
    std::vector<ChartBar> bars(5);
    EXPECT_EQ(defaultActiveBar(bars), 0U);
    bars[3].primary = 2;
    EXPECT_EQ(defaultActiveBar(bars), 3U);
    // The bounds span both series: the first month comes from the words and the last year from the
    // stacked data. The unreadable key is skipped.
    const auto bounds = chartBoundsFor({{"2024-03-09", 1}, {"junk", 1}}, {{"2025-01-02", 1, 0}});
    EXPECT_EQ(bounds.firstMonth, (CivilDay{2024, 3, 1}));
    EXPECT_EQ(bounds.lastYear, 2025);
    EXPECT_FALSE(chartBoundsFor({}, {}).firstMonth.has_value());
}

TEST(RecapChartGeometry, SheetFrames) {
    const SheetFrame daySheet = recapSheetFrame(true, 500, 700);
    EXPECT_FALSE(daySheet.dialog);
    EXPECT_DOUBLE_EQ(daySheet.maxHeight, 676);
    EXPECT_DOUBLE_EQ(daySheet.minHeight, 504);
    const SheetFrame monthSheet = recapSheetFrame(false, 500, 700);
    EXPECT_DOUBLE_EQ(monthSheet.maxHeight, 640);
    EXPECT_DOUBLE_EQ(monthSheet.minHeight, 280);
    // The width decides between sheet and dialog, and 600 is already a dialog.
    EXPECT_FALSE(recapSheetFrame(true, 599, 900).dialog);
    EXPECT_TRUE(recapSheetFrame(true, 600, 900).dialog);
    // On the second velocity 700 closes and 650 does not, and a negative value does not close
    // however large it is. The first velocity closes at -700.
    EXPECT_FALSE(flingCloses(0, 650));
    EXPECT_TRUE(flingCloses(0, 700));
    EXPECT_FALSE(flingCloses(0, -5000));
    EXPECT_TRUE(flingCloses(-700, 0));
    // The middle value is 62 % of 800. The same share would be 372 for 600 and 620 for 1000, so
    // the outer two results are a lower and an upper limit.
    EXPECT_DOUBLE_EQ(monthCarouselHeight(600), 430);
    EXPECT_DOUBLE_EQ(monthCarouselHeight(800), 496);
    EXPECT_DOUBLE_EQ(monthCarouselHeight(1000), 560);
}

TEST(RecapChartGeometry, ThePagerSettlesOnTheNearestPageOrFlingsOnePage) {
    struct Case {
        double position, velocity;
        int target;
    };
    // There are three pages, 0 to 2. A negative velocity moves forward: 0.1 at -400 goes to page
    // 1, although page 0 is nearer. A velocity of 100 is too slow to count as a fling, so 1.5
    // simply rounds to 2.
    const std::vector<Case> cases = {
        {0.4, 0, 0},    {0.6, 0, 1},     {1.5, 100, 2},   // slow: the nearest
        {0.1, -400, 1}, {1.0, -400, 2},  {0.9, 400, 0},   // a fling turns one page
        {1.0, 400, 0},  {2.0, -2000, 2}, {0.0, 2000, 0},  // never past either end
        {-0.3, 0, 0},   {2.4, 0, 2}};                     // pulled beyond the ends
    for (const auto& c : cases) {
        EXPECT_EQ(recapPagerTarget(c.position, c.velocity, 3), c.target)
            << c.position << " at " << c.velocity;
    }
}

// The reaction dips to 0.94, overshoots to 1.05 and settles, turning -0.018 then 0.015 rad; the
// ease-out front-loads it, so the dip's end (24 % of the curve) comes early in time.
TEST(RecapTapMotion, DipsOvershootsAndSettlesThroughTheEaseOut) {
    EXPECT_EQ(recapTapPoseAt(0).scale, 1.0);
    EXPECT_EQ(recapTapPoseAt(0).rotation, 0.0);
    EXPECT_NEAR(recapTapPoseAt(1).scale, 1.0, 1e-9);
    EXPECT_NEAR(recapTapPoseAt(1).rotation, 0.0, 1e-9);
    double lowest = 1, highest = 1;
    double lowestAt = 0;
    // Steps of a thousandth can miss the exact turning points slightly, which is why the extremes
    // below are compared with a tolerance of 1e-3.
    for (int i = 0; i <= 1000; ++i) {
        const auto pose = recapTapPoseAt(i / 1000.0);
        // The strict comparison keeps the first moment at which the lowest scale is reached.
        if (pose.scale < lowest) {
            lowest = pose.scale;
            lowestAt = i / 1000.0;
        }
        highest = std::max(highest, pose.scale);
        EXPECT_GE(pose.rotation, -0.018 - 1e-9);
        EXPECT_LE(pose.rotation, 0.015 + 1e-9);
    }
    EXPECT_NEAR(lowest, 0.94, 1e-3);
    EXPECT_NEAR(highest, 1.05, 1e-3);
    // Without the easing the dip would end at 0.24, so an earlier time shows that the curve is
    // applied.
    EXPECT_LT(lowestAt, 0.24);
    EXPECT_EQ(recapTapPoseAt(2).scale, recapTapPoseAt(1).scale);  // clamped
}

}  // namespace
}  // namespace kestrova::recaps
