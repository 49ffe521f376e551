// The month grid's dates, bars and lanes, the overflow text, the landscape day rules and the
// drawer's set of switched-on folders.
#include <gtest/gtest.h>

#include "calendar_test_support.h"
#include "features/calendar/logic/month_layout.h"

namespace kestrova::calendar {
namespace {

using testing::at;
using testing::berlin;
using testing::note;

TEST(MonthGrid, SixWeeksFromTheMondayOfTheFirst) {
    const std::tuple<DateTime, DateTime, DateTime> cases[] = {
        {at(2025, 3, 1), at(2025, 2, 24), at(2025, 4, 6)},
        {at(2025, 6, 1), at(2025, 5, 26), at(2025, 7, 6)},
        {at(2026, 2, 1), at(2026, 1, 26), at(2026, 3, 8)},
        {at(2026, 10, 1), at(2026, 9, 28), at(2026, 11, 8)},  // summer time ends in between
    };
    for (const auto& [month, first, last] : cases) {
        const auto dates = monthGridDates(berlin(), month);
        ASSERT_EQ(dates.size(), 42u);
        EXPECT_EQ(dates.front(), first);
        EXPECT_EQ(dates.back(), last);
        for (std::size_t i = 1; i < dates.size(); ++i) {
            EXPECT_EQ(berlin().daysBetween(dates[i - 1], dates[i]), 1);
            EXPECT_EQ(berlin().parts(dates[i]).hour, 0);
        }
    }
    EXPECT_DOUBLE_EQ(barTop(60), 21);
    EXPECT_DOUBLE_EQ(barTop(40), 20);
    EXPECT_DOUBLE_EQ(barTop(120), 32);
    EXPECT_EQ(moreLabel(5), "+2 more");
    EXPECT_EQ(moreLabel(3), "");
}

// A day's rows fill what its cell holds and leave the "+N more" line whenever some are left out.
TEST(MonthGrid, TimedRowsFitTheCellAndKeepTheMoreLine) {
    const std::vector<double> three = {18, 18, 18};
    const struct {
        std::size_t total;
        double room;
        std::size_t fit;
    } cases[] = {
        {3, 54, 3},  // all three, nothing left out
        {6, 72, 3},  // three and the line
        {6, 54, 2},  // the third gives its room to "+4 more"
        {6, 30, 0},  // only the line: "+6 more"
        {2, 40, 2},  // fewer than three
        {1, 10, 0},  // no room at all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timedRowsThatFit(three, c.total, c.room, 18), c.fit)
            << c.total << " rows in " << c.room;
    }
    EXPECT_EQ(timedRowsThatFit({18, 32, 18}, 6, 70, 18), 2u);  // a wrapped title is taller
    EXPECT_EQ(moreLabel(6, 2), "+4 more");
}

TEST(MonthGrid, BarsSplitAcrossRowsAndTakeLanesInEntryOrder) {
    // Friday 7 March 10:00 to Tuesday 11 March 09:00.
    std::vector<CalendarCommitmentEntry> entries = {
        note(1, at(2025, 3, 7, 10), at(2025, 3, 11, 9)),
        note(2, at(2025, 3, 7, 8), at(2025, 3, 8, 9)),
        note(3, {}, {}, at(2025, 3, 9, 17)),
        note(4, at(2025, 3, 5, 9), at(2025, 3, 5, 10)),
    };
    const MonthData data = monthDataOf(entries, berlin());
    ASSERT_EQ(data.barEntries.size(), 3u);
    const auto first = placeAllDay(data.barEntries, berlin(), at(2025, 3, 3));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].startColumn, 4);
    EXPECT_EQ(first[0].span, 3);
    EXPECT_TRUE(first[0].startsInRow);
    EXPECT_FALSE(first[0].endsInRow);
    EXPECT_EQ(first[1].lane, 1);
    EXPECT_EQ(first[2].startColumn, 6);
    EXPECT_EQ(first[2].lane, 1);  // starts after the second bar's last day
    const auto next = placeAllDay(data.barEntries, berlin(), at(2025, 3, 10));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].startColumn, 0);
    EXPECT_EQ(next[0].span, 2);
    EXPECT_FALSE(next[0].startsInRow);
    EXPECT_TRUE(next[0].endsInRow);
    EXPECT_EQ(data.timedByDay.size(), 1u);
    EXPECT_TRUE(barCoversDay(entries[2], berlin(), at(2025, 3, 9)));
    EXPECT_FALSE(barCoversDay(entries[2], berlin(), at(2025, 3, 10)));
    EXPECT_EQ(barDayShift(1.6 * 100, 700), 2);
    EXPECT_EQ(barDayShift(0.3 * 100, 700), 0);

    // A day's timed rows start below the bars that cross it (the first lane at 0.35 x 80 = 28):
    // Wednesday has none, Friday and Saturday two lanes, the next Monday one. Never above the date.
    const double dateBottom = 32;
    EXPECT_EQ(timedRowsTop(first, 2, 80, dateBottom), dateBottom);
    EXPECT_EQ(timedRowsTop(first, 4, 80, dateBottom), 28 + kLaneStep + kBarHeight + 2);
    EXPECT_EQ(timedRowsTop(first, 5, 80, dateBottom), 28 + kLaneStep + kBarHeight + 2);
    EXPECT_EQ(timedRowsTop(next, 0, 80, dateBottom), 28 + kBarHeight + 2);
    EXPECT_EQ(timedRowsTop(next, 0, 80, 90), 90);
}

TEST(MonthGrid, ARowShowsTheLanesItHoldsWholeAndCountsTheRestPerDay) {
    const auto lanesOf = [](int count) {
        std::vector<AllDayPlacement> bars;
        for (int lane = 0; lane < count; ++lane) {
            bars.push_back(
                {.startColumn = lane == 0 ? 0 : 2, .span = lane == 0 ? 3 : 1, .lane = lane});
        }
        return bars;
    };
    struct Case {
        int lanes;
        double rowHeight;
        double moreLine;
        int shown;
        double kept = 0;
    };
    // A row of 120: the bars start at 32 and three lanes end at 100, leaving the "+N more" line
    // under them; a fourth would be cut. A row of 60 holds one lane, none with the line. A
    // compact row of 78 holds two lanes (down to 71), one once its foot is kept for dots.
    const Case cases[] = {{0, 120, 18, 0}, {3, 120, 18, 3},   {4, 120, 18, 3},
                          {9, 120, 18, 3}, {2, 60, 18, 0},    {2, 60, 0, 1},
                          {2, 78, 0, 2},   {2, 78, 0, 1, 10}, {3, 120, 18, 3, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(shownBarLanes(lanesOf(c.lanes), c.rowHeight, c.moreLine, c.kept), c.shown)
            << c.lanes << " lanes in " << c.rowHeight;
    }
    const auto four = lanesOf(4);
    EXPECT_EQ(shownBars(four, 2).size(), 2U);
    EXPECT_EQ(hiddenBarsOn(four, 2, 2), 2U);  // lanes 2 and 3 cross the third day
    EXPECT_EQ(hiddenBarsOn(four, 0, 2), 0U);
}

TEST(LandscapeDay, EntriesOfADayAllDayFirstThenByFirstMoment) {
    std::vector<CalendarCommitmentEntry> entries = {
        note(1, at(2025, 5, 12, 9), at(2025, 5, 12, 10)), note(2, {}, {}, at(2025, 5, 12)),
        note(3, at(2025, 5, 11, 22), at(2025, 5, 12, 1)), note(4, at(2025, 5, 12, 8), {}),
        note(5, at(2025, 5, 11, 9), at(2025, 5, 12)),
    };
    const auto day = entriesOfDay(entries, berlin(), at(2025, 5, 12, 15));
    std::vector<std::int64_t> ids;
    for (const auto* e : day) {
        ids.push_back(e->id());
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 2, 4, 1}));
    EXPECT_FALSE(entryIsOnDay(entries[1], berlin(), at(2025, 5, 11)));
}

TEST(RiverDrawer, SetAlgebra) {
    using Keys = std::set<RiverKey>;
    const std::vector<CalendarCommitmentEntry> none;
    EXPECT_EQ(riverKeysOf(none), Keys{std::nullopt});
    std::vector<CalendarCommitmentEntry> entries = {note(1, {}, {}, at(2025, 3, 3), 7),
                                                    note(2, {}, {}, at(2025, 3, 3)),
                                                    note(3, {}, {}, at(2025, 3, 3), 8)};
    const Keys all = riverKeysOf(entries);
    EXPECT_EQ(all, (Keys{std::nullopt, 7, 8}));
    EXPECT_EQ(toggleRiverKey(all, std::nullopt, entries), (Keys{7, 8}));
    EXPECT_EQ(toggleRiverKey(Keys{7}, 7, entries), all);
    EXPECT_EQ(toggleRiverKey(Keys{std::nullopt}, std::nullopt, entries), all);
    // New inputs switch keys with entries back on and drop deleted folders.
    EXPECT_EQ(followRiverInputs(Keys{7}, entries, {7}), (Keys{std::nullopt, 7}));
    EXPECT_EQ(followRiverInputs(Keys{9}, {}, {7}), Keys{std::nullopt});
}

}  // namespace
}  // namespace kestrova::calendar
