// Calendar days, weeks and pages in Europe/Berlin, across both clock changes, without TZ.
#include <gtest/gtest.h>

#include "calendar_test_support.h"

namespace kestrova::calendar {
namespace {

using testing::at;
using testing::berlin;

TEST(CalendarTime, PageNumbersCountCalendarDaysFromTheBase) {
    const CalendarPages pages(berlin());
    struct Case {
        DateTime date;
        std::int64_t day, week, month;
    };
    // The base, 1 January 2020, is a Wednesday, so week 0 begins on Monday 30 December 2019 and
    // week 1 already starts at day 5. For 1 March 2020 the day page is 31 + 29 = 60 and the week
    // page (60 + 2) / 7 = 8. July 2025 is month 5 x 12 + 6 = 66.
    const Case cases[] = {
        {at(2020, 1, 1), 0, 0, 0},
        {at(2020, 1, 5, 23, 59), 4, 0, 0},
        {at(2020, 1, 6), 5, 1, 0},
        {at(2020, 3, 1), 60, 8, 2},
        {at(2025, 7, 5, 14, 30), 2012, 287, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString());
        EXPECT_EQ(pages.dayPageOf(c.date), c.day);
        EXPECT_EQ(pages.weekPageOf(c.date), c.week);
        EXPECT_EQ(pages.monthPageOf(c.date), c.month);
        // The way back gives the start of the day or week, not the time that went in, hence the
        // comparison with the truncated date.
        EXPECT_EQ(pages.dateForDayPage(c.day), berlin().dateOnly(c.date));
        EXPECT_EQ(pages.weekStartForPage(c.week), berlin().startOfWeek(c.date));
    }
    EXPECT_EQ(pages.monthForPage(12), at(2021, 1, 1));
    EXPECT_EQ(pages.monthForPage(66), at(2025, 7, 1));
}

TEST(CalendarTime, PagesRoundTripOverEveryDayOfADaylightSavingYear) {
    const CalendarPages pages(berlin());
    for (int d = 0; d < 366; ++d) {
        // Day numbers up to 366 are counted from January and roll into later months; the last one
        // is 1 January 2027. Noon stays clear of the hours in which the clocks change.
        const DateTime noon = at(2026, 1, 1 + d, 12);
        ASSERT_EQ(pages.dateForDayPage(pages.dayPageOf(noon)), berlin().dateOnly(noon))
            << noon.toString();
        ASSERT_EQ(pages.weekStartForPage(pages.weekPageOf(noon)), berlin().startOfWeek(noon));
    }
}

TEST(CalendarTime, AddingCalendarDaysKeepsTheWallClockAcrossClockChanges) {
    const CalendarZone& z = berlin();
    // Spring forward on 29 March 2026: the day has 23 hours.
    const DateTime before = at(2026, 3, 28, 9, 30);
    const DateTime after = z.addCalendarDays(before, 1);
    EXPECT_EQ(z.parts(after).hour, 9);
    EXPECT_EQ(z.parts(after).day, 29);
    EXPECT_EQ((after - before), std::chrono::hours(23));
    // Fall back on 25 October 2026: 25 hours, and back again.
    const DateTime oct = at(2026, 10, 24, 0);
    // The clocks change later on the 25th, so the step from the 24th still takes 24 hours and only
    // the next one takes 25.
    EXPECT_EQ(z.addCalendarDays(oct, 1) - oct, std::chrono::hours(24));
    EXPECT_EQ(z.addCalendarDays(at(2026, 10, 25), 1) - at(2026, 10, 25), std::chrono::hours(25));
    // Seven days forward cross the spring change and seven back cross it again, ending at the same
    // instant.
    EXPECT_EQ(z.addCalendarDays(z.addCalendarDays(before, 7), -7), before);
    // A UTC value moves by whole days of 24 hours.
    const DateTime utc = before.toUtc();
    EXPECT_EQ(z.addCalendarDays(utc, 1) - utc, std::chrono::hours(24));
}

TEST(CalendarTime, DateHelpers) {
    const CalendarZone& z = berlin();
    EXPECT_EQ(z.startOfWeek(at(2025, 3, 2, 18)), at(2025, 2, 24));  // a Sunday
    EXPECT_EQ(z.startOfWeek(at(2025, 3, 3)), at(2025, 3, 3));
    // Midnight cannot be found by subtracting the time of day: 14.5 hours before 14:30 on this day
    // is 23:00 on the 28th.
    EXPECT_EQ(z.dateOnly(at(2026, 3, 29, 14, 30)), at(2026, 3, 29));
    EXPECT_TRUE(z.isSameDay(at(2025, 3, 3), at(2025, 3, 3, 23, 59)));
    EXPECT_FALSE(z.isSameDay(at(2025, 3, 3), at(2025, 3, 4)));
    EXPECT_TRUE(z.isSameMonth(at(2025, 3, 1), at(2025, 3, 31)));
    // The seconds of the original time are dropped along with its hour and minute.
    EXPECT_EQ(z.atTimeOfDay(at(2025, 3, 3, 8, 15, 40), {14, 5}), at(2025, 3, 3, 14, 5));
    EXPECT_EQ(formatHourMinute(z, at(2025, 3, 3, 9, 5)), "09:05");
    // Dates are counted, not hours: only 25 hours lie between these two moments, yet they are two
    // calendar days apart.
    EXPECT_EQ(z.daysBetween(at(2026, 3, 28, 23), at(2026, 3, 30, 1)), 2);
    // A wall time the spring change skips moves forward.
    EXPECT_EQ(z.parts(z.at(2026, 3, 29, 2, 30)).hour, 3);
}

}  // namespace
}  // namespace kestrova::calendar
