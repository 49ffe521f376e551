// Timing, overlap, the rows of external events, and the two text readers of the time fields.
#include <gtest/gtest.h>

#include "calendar_test_support.h"

namespace kestrova::calendar {
namespace {

using testing::at;
using testing::berlin;
using testing::note;

// Fixes the zone to the one at() uses, so that midnights in the tables are midnights for the
// timing too.
CalendarEventTiming timingOf(const CalendarCommitmentEntry& e) {
    return e.timing(berlin());
}

TEST(CalendarTiming, RangesDeadlinesAndHalfDatedNotes) {
    // An empty end means that the timing must report none, not that the check is skipped.
    struct Case {
        const char* name;
        CalendarCommitmentEntry entry;
        bool hasRange, isDueOnly, isAllDay;
        std::optional<DateTime> end;
    };
    // A range that ends at or before its start is given 15 minutes: 10:00 to 9:00 ends at 10:15.
    // Crossing midnight makes a range all-day even when it lasts two hours, as 23:00 to 1:00 does.
    // A deadline counts as all-day and has no end, while a lone start is neither a range nor
    // all-day.
    const Case cases[] = {
        {"equal ends", note(1, at(2025, 3, 3, 10), at(2025, 3, 3, 10)), true, false, false,
         at(2025, 3, 3, 10, 15)},
        {"end before start", note(1, at(2025, 3, 3, 10), at(2025, 3, 3, 9)), true, false, false,
         at(2025, 3, 3, 10, 15)},
        {"over midnight", note(1, at(2025, 3, 3, 23), at(2025, 3, 4, 1)), true, false, true,
         at(2025, 3, 4, 1)},
        {"due only", note(1, {}, {}, at(2025, 3, 3, 17)), false, true, true, {}},
        {"start only", note(1, at(2025, 3, 3, 14), {}), false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = timingOf(c.entry);
        EXPECT_EQ(t.hasRange, c.hasRange);
        EXPECT_EQ(t.isDueOnly, c.isDueOnly);
        EXPECT_EQ(t.isAllDay, c.isAllDay);
        EXPECT_EQ(t.end, c.end);
    }
}

TEST(CalendarTiming, OverlapsHalfOpenDaysWithDeadlinesAtMidnightBelongingToTheirDay) {
    const DateTime day = at(2025, 3, 3);
    const DateTime next = at(2025, 3, 4);
    const DateTime before = at(2025, 3, 2);
    // A deadline at exactly midnight on 3 March belongs to the day that begins then, not to the
    // one that ends.
    EXPECT_TRUE(timingOf(note(1, {}, {}, day)).overlaps(day, next));
    EXPECT_FALSE(timingOf(note(1, {}, {}, day)).overlaps(before, day));
    // A range treats the same instant the other way round: 22:00 to midnight does not touch the
    // day that follows.
    EXPECT_FALSE(timingOf(note(1, at(2025, 3, 2, 22), day)).overlaps(day, next));
    // A lone start places a note on its day, but a lone end, on the next line, places it nowhere.
    EXPECT_TRUE(timingOf(note(1, at(2025, 3, 3, 14), {})).overlaps(day, next));
    EXPECT_FALSE(timingOf(note(1, {}, at(2025, 3, 3, 14))).overlaps(day, next));
    EXPECT_TRUE(timingOf(note(1, at(2025, 3, 2, 9), at(2025, 3, 5, 9))).overlaps(day, next));
}

// Builds a view with only the fields that the conversion tests vary. The rest, including
// isCancelled and the provider, keep their defaults.
ExternalCalendarEventView event(std::int64_t id, std::optional<DateTime> s,
                                std::optional<DateTime> e, bool allDay) {
    ExternalCalendarEventView v;
    v.id = id;
    v.title = "Trip";
    v.startAt = s;
    v.endAt = e;
    v.isAllDay = allDay;
    return v;
}

TEST(ExternalRows, AllDayEventsCountCalendarDatesAndTimedOnesLastAnHourWithoutEnd) {
    const DateTime now = at(2025, 1, 1);
    // Passes a fixed current time, so no result depends on when the test runs.
    const auto row = [&](const ExternalCalendarEventView& v) {
        return externalEventToThought(v, berlin(), now);
    };
    // The end of an all-day event is exclusive: 3 to 4 March covers only the 3rd, and a single day
    // becomes a deadline without start or end.
    const db::Thought one = row(event(42, at(2025, 3, 3), at(2025, 3, 4), true));
    EXPECT_EQ(one.id, -42);
    EXPECT_EQ(one.dueDate, at(2025, 3, 3));
    EXPECT_FALSE(one.startDate || one.endDate);
    EXPECT_EQ(one.status, "open");

    // 3 to 6 March covers the 3rd, 4th and 5th, so the stored end is the last second of the 5th
    // rather than midnight on the 6th.
    const db::Thought three = row(event(42, at(2025, 3, 3), at(2025, 3, 6), true));
    EXPECT_EQ(three.startDate, at(2025, 3, 3));
    EXPECT_EQ(three.endDate, at(2025, 3, 5, 23, 59, 59));
    EXPECT_FALSE(three.dueDate);

    // 25 October 2026 has 25 hours in Berlin: still one calendar day, still a deadline.
    const db::Thought longDay = row(event(7, at(2026, 10, 25), at(2026, 10, 26), true));
    EXPECT_EQ(longDay.dueDate, at(2026, 10, 25));
    EXPECT_FALSE(longDay.startDate);

    // Without an end, a timed event that starts at 9:00 runs until 10:00.
    const db::Thought timed = row(event(8, at(2025, 3, 3, 9), {}, false));
    EXPECT_EQ(timed.endDate, at(2025, 3, 3, 10));
    // With neither start nor end there is nothing to derive a date from, so all three dates stay
    // empty.
    const db::Thought undated = row(event(9, {}, {}, false));
    EXPECT_FALSE(undated.startDate || undated.endDate || undated.dueDate);

    auto cancelled = event(10, at(2025, 3, 3, 9), {}, false);
    cancelled.isCancelled = true;
    EXPECT_EQ(row(cancelled).status, "cancelled");
}

TEST(CalendarEntry, TitlesLabelsAndFolderKeys) {
    auto blank = note(1, {}, {}, at(2025, 3, 3), 5, "   ");
    EXPECT_EQ(blank.displayTitle(), "Untitled");
    EXPECT_EQ(blank.sourceLabel(), "Kestrova");
    EXPECT_EQ(blank.riverKey(), 5);
    db::River river;
    river.id = 9;
    // Once a folder is attached, its own id takes precedence over the id in the note, so the key
    // changes from 5 to 9.
    blank.river = river;
    EXPECT_EQ(blank.riverKey(), 9);

    auto ext = CalendarCommitmentEntry::ofExternal(event(3, at(2025, 3, 3, 9), {}, false));
    EXPECT_EQ(ext.id(), -3);
    EXPECT_EQ(ext.riverKey(), std::nullopt);
    const std::pair<CalendarProvider, const char*> labels[] = {
        {CalendarProvider::google, "Google"},
        {CalendarProvider::microsoft, "Outlook"},
        {CalendarProvider::appleEventKit, "Apple"},
        {CalendarProvider::appleCaldav, "Apple"}};
    // The same entry is relabelled in place, which shows that the label is taken from the current
    // provider. Both Apple providers share one label.
    for (const auto& [provider, label] : labels) {
        ext.external->provider = provider;
        EXPECT_EQ(ext.sourceLabel(), label);
    }
    // Text that matches no known provider falls back to google instead of failing.
    EXPECT_EQ(db::calendarProviderFromText("yahoo"), CalendarProvider::google);
}

TEST(TimeText, ParseTimeOfDayTable) {
    // Without a separator the last two digits are the minutes, so 930 is 9:30, while 11 is a full
    // hour. Hour 24 wraps to 0 and keeps its minutes. Minutes after a separator need two digits
    // and must stay below 60. With am or pm the hour may not exceed 12, and 0pm is read as noon.
    const std::pair<const char*, std::optional<TimeOfDay>> cases[] = {
        {"9:30", TimeOfDay{9, 30}}, {"9.30", TimeOfDay{9, 30}},  {"930", TimeOfDay{9, 30}},
        {"11", TimeOfDay{11, 0}},   {"2pm", TimeOfDay{14, 0}},   {" 2 PM ", TimeOfDay{14, 0}},
        {"12am", TimeOfDay{0, 0}},  {"12p", TimeOfDay{12, 0}},   {"0pm", TimeOfDay{12, 0}},
        {"24", TimeOfDay{0, 0}},    {"24:30", TimeOfDay{0, 30}}, {"9:30 AM", TimeOfDay{9, 30}},
        {"9:5", std::nullopt},      {"14:60", std::nullopt},     {"13pm", std::nullopt},
        {"14:00pm", std::nullopt},  {"25", std::nullopt},        {"", std::nullopt},
        {"noon", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(parseTimeOfDay(text), want) << text;
    }
}

TEST(TimeText, DurationLabelTable) {
    using namespace std::chrono;
    // Seconds are cut off, not rounded, so 59 minutes and 59 seconds give 59m. Hours never turn
    // into days, a part that is zero is dropped when the other is not, and a negative duration
    // reads 0m.
    const std::pair<Duration, const char*> cases[] = {
        {Duration(0), "0m"},
        {minutes(45), "45m"},
        {hours(2), "2h"},
        {minutes(90), "1h 30m"},
        {hours(25), "25h"},
        {minutes(61), "1h 1m"},
        {minutes(59) + seconds(59), "59m"},
        {-minutes(5), "0m"},
    };
    for (const auto& [d, want] : cases) {
        EXPECT_EQ(durationLabel(d), want);
    }
}

}  // namespace
}  // namespace kestrova::calendar
