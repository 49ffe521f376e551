// The time grid's geometry: slices at midnight, the cascade, tile sizes, markers, labels,
// counts and the pointer arithmetic of moves and double clicks.
#include <gtest/gtest.h>

#include "calendar_test_support.h"
#include "features/calendar/logic/week_layout.h"

namespace kestrova::calendar {
namespace {

using testing::at;
using testing::berlin;
using testing::note;

// A Monday, so with a day width of 100 the `left` of a tile reads as its weekday: 0 for 3 March,
// 600 for Sunday 9 March.
const DateTime kMonday = at(2025, 3, 3);

// The result points at the elements of `v` itself, so `v` must outlive every use of it and must
// not grow meanwhile. A braced list passed to `layouts` lives until the end of the calling
// statement, long enough for the whole pass.
std::vector<const CalendarCommitmentEntry*> pointers(
    const std::vector<CalendarCommitmentEntry>& v) {
    std::vector<const CalendarCommitmentEntry*> out;
    for (const auto& e : v) {
        out.push_back(&e);
    }
    return out;
}

// Runs the chain from slicing through placing to pixel geometry and flattens the days into one
// list in the order `placeSlices` yields them. The tests index into that order. Setting `single`
// both narrows the span and tells `layoutSlice` that only one day is shown.
std::vector<EventLayout> layouts(const std::vector<CalendarCommitmentEntry>& entries,
                                 double dayWidth, bool dense = false,
                                 std::optional<DateTime> single = std::nullopt) {
    const auto span = weekSpanOf(berlin(), kMonday, single);
    // At normal density an hour is 60 px high, so tops and heights equal minutes; dense makes it
    // 50 px, which puts 10:00 at 500.
    const auto g = WeekGeometry::of(dense);
    std::vector<EventLayout> out;
    for (const auto& [key, day] :
         placeSlices(sliceTimedEntries(pointers(entries), berlin(), span))) {
        for (const auto& p : day) {
            out.push_back(layoutSlice(p, key, berlin(), g, dayWidth, single.has_value()));
        }
    }
    return out;
}

TEST(WeekLayout, SlicesAtMidnightAndClipsToTheWeek) {
    const auto two = layouts({note(1, at(2025, 3, 4, 22), at(2025, 3, 5, 2))}, 100);
    ASSERT_EQ(two.size(), 2u);
    // Tuesday's slice starts at 1320 and has 120 minutes left to midnight; the rest begins at 0 in
    // Wednesday's column, 2 * 100.
    EXPECT_EQ(two[0].top, 22 * 60);
    EXPECT_EQ(two[0].height, 120);
    EXPECT_EQ(two[0].end, at(2025, 3, 5));
    EXPECT_EQ(two[1].top, 0);
    EXPECT_EQ(two[1].left, 200);
    // An end exactly at midnight belongs to the day before, so no empty slice appears on
    // Wednesday.
    EXPECT_EQ(layouts({note(1, at(2025, 3, 4, 9), at(2025, 3, 5))}, 100).size(), 1u);
    const auto clipped = layouts({note(1, at(2025, 3, 1, 9), at(2025, 3, 3, 9))}, 100);
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_EQ(clipped[0].start, kMonday);
    // Runs from Sunday evening into Tuesday; the slice stops at Monday 00:00, the exclusive end of
    // the week.
    const auto pastSunday = layouts({note(1, at(2025, 3, 9, 20), at(2025, 3, 11))}, 100);
    ASSERT_EQ(pastSunday.size(), 1u);
    EXPECT_EQ(pastSunday[0].end, at(2025, 3, 10));
    EXPECT_EQ(pastSunday[0].left, 600);
}

TEST(WeekLayout, TileHeights) {
    struct Case {
        DateTime start, end;
        bool dense;
        double top, height;
    };
    // Ten minutes would be only 10 px, so a short tile is raised to 52, or 45 when dense. Near
    // midnight the room left in the 1440 px day limits that: 30 px from 23:30 gives 30, and the 5
    // px from 23:55 are lifted to 12.
    const Case cases[] = {
        {at(2025, 3, 3, 10), at(2025, 3, 3, 10, 10), false, 600, 52},
        {at(2025, 3, 3, 10), at(2025, 3, 3, 10, 10), true, 500, 45},
        {at(2025, 3, 3, 23, 55), at(2025, 3, 4), false, 1435, 12},
        {at(2025, 3, 3, 23, 30), at(2025, 3, 4), false, 1410, 30},
    };
    for (const Case& c : cases) {
        const auto l = layouts({note(1, c.start, c.end)}, 140, c.dense);
        ASSERT_EQ(l.size(), 1u);
        EXPECT_DOUBLE_EQ(l[0].top, c.top);
        EXPECT_DOUBLE_EQ(l[0].height, c.height);
    }
}

TEST(WeekLayout, OverlapsCascadeWithOneWidthPerDay) {
    std::vector<CalendarCommitmentEntry> three = {
        note(1, at(2025, 3, 3, 9), at(2025, 3, 3, 11)),
        note(2, at(2025, 3, 3, 9, 30), at(2025, 3, 3, 11)),
        note(3, at(2025, 3, 3, 10), at(2025, 3, 3, 11)),
        note(4, at(2025, 3, 3, 15), at(2025, 3, 3, 16)),
    };
    const auto l = layouts(three, 140);
    ASSERT_EQ(l.size(), 4u);
    // Three overlapping columns step by 18 px, which leaves 140 - 2 * 18 = 104. The lone tile at
    // 15:00 gets the same width, because the width is set per day and not per group.
    for (const auto& tile : l) {
        EXPECT_DOUBLE_EQ(tile.width, 104);
    }
    EXPECT_DOUBLE_EQ(l[0].left, 0);
    EXPECT_DOUBLE_EQ(l[1].left, 18);
    EXPECT_DOUBLE_EQ(l[2].left, 36);
    EXPECT_DOUBLE_EQ(l[3].left, 0);

    std::vector<CalendarCommitmentEntry> six;
    // Starts one minute apart with a common end make all six overlap. Five steps of 18 would leave
    // only 50 px, but the width stops at 63, 45% of the day, and the last tile is pulled back to
    // 140 - 63 = 77 so that it ends at the day's edge.
    for (int i = 0; i < 6; ++i) {
        six.push_back(note(i + 1, at(2025, 3, 3, 9, i), at(2025, 3, 3, 12)));
    }
    const auto wide = layouts(six, 140);
    EXPECT_DOUBLE_EQ(wide[5].width, 63);
    EXPECT_DOUBLE_EQ(wide[5].left, 77);

    // Touching ends are no overlap, so both tiles keep the full day width.
    const auto backToBack = layouts({note(1, at(2025, 3, 3, 9), at(2025, 3, 3, 10)),
                                     note(2, at(2025, 3, 3, 10), at(2025, 3, 3, 11))},
                                    140);
    EXPECT_DOUBLE_EQ(backToBack[1].left, 0);
    EXPECT_DOUBLE_EQ(backToBack[1].width, 140);
}

TEST(WeekLayout, DayViewShowsOnlyItsDayAtOffsetZero) {
    // In the week grid Wednesday would sit at 2 * 300; in the day view its offset is 0, and
    // Tuesday's entry is dropped.
    const auto l = layouts({note(1, at(2025, 3, 4, 9), at(2025, 3, 4, 10)),
                            note(2, at(2025, 3, 5, 9), at(2025, 3, 5, 10))},
                           300, false, at(2025, 3, 5));
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].left, 0);
}

TEST(WeekLayout, DeadlineMarkersClampToTheGrid) {
    // Note 3 is due at the exclusive end of the week and gets no marker. Note 4, listed last but
    // due first, comes out first, so the markers follow the due time and not the input order.
    std::vector<CalendarCommitmentEntry> dues = {
        note(1, {}, {}, at(2025, 3, 3, 0, 10)), note(2, {}, {}, at(2025, 3, 4, 23, 50)),
        note(3, {}, {}, at(2025, 3, 10)), note(4, {}, {}, kMonday)};
    const auto span = weekSpanOf(berlin(), kMonday, std::nullopt);
    const auto m = deadlineMarkers(pointers(dues), berlin(), span, WeekGeometry::of(false), 100);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].entry->id(), 4);
    EXPECT_EQ(m[1].top, 0);
    // 23:50 would lie at 1430, but the marker is held higher so that it stays inside the grid. Its
    // left is Tuesday's 100 plus a 6 px inset.
    EXPECT_DOUBLE_EQ(m[2].top, 1399.5);
    EXPECT_DOUBLE_EQ(m[2].left, 106);
    EXPECT_EQ(m[2].label, "Due: Note");
}

TEST(WeekLayout, RangeLabels) {
    // The month and the year are repeated only where the two ends of the week differ in them.
    EXPECT_EQ(weekRangeLabel(berlin(), at(2025, 1, 6)), "Jan 6-12, 2025");
    EXPECT_EQ(weekRangeLabel(berlin(), at(2025, 1, 27)), "Jan 27 - Feb 2, 2025");
    EXPECT_EQ(weekRangeLabel(berlin(), at(2025, 12, 29)), "Dec 29, 2025 - Jan 4, 2026");
    EXPECT_EQ(dayLabel(berlin(), at(2025, 1, 6)), "Mon 6");
}

// An entry from Thursday 09:00 to Saturday 17:00 is three tiles; each says when the entry runs,
// none that it ends at midnight. One that ends at midnight is one day's.
TEST(WeekLayout, TilesOfAnEntryOverSeveralDaysNameItsOwnTimes) {
    const auto thu = at(2025, 3, 6, 9);
    const auto sat = at(2025, 3, 8, 17);
    const auto tiles = layouts({note(1, thu, sat)}, 100);
    ASSERT_EQ(tiles.size(), 3u);
    // The slice bounds alone can't give this text: Friday's tile runs from midnight to midnight.
    // Hence the entry's own start and end are passed as well.
    for (const auto& tile : tiles) {
        EXPECT_EQ(tileTimesLabel(berlin(), tile.start, tile.end, thu, sat),
                  "Thu 09:00 - Sat 17:00");
    }
    EXPECT_EQ(tileTimesLabel(berlin(), at(2025, 3, 6, 9), at(2025, 3, 7), at(2025, 3, 6, 9),
                             at(2025, 3, 7)),
              "09:00 - 00:00");
    EXPECT_EQ(tileTimesLabel(berlin(), at(2025, 3, 6, 9), at(2025, 3, 6, 10, 30), at(2025, 3, 6, 9),
                             at(2025, 3, 6, 10, 30)),
              "09:00 - 10:30");
}

TEST(WeekLayout, CountsPerFolderInTheWeek) {
    // Folder 7 gets one timed entry and one deadline, late on Sunday. Of the three without a
    // folder only note 4 counts: note 3 is due when the next week begins, and note 5 has a start
    // but no end.
    std::vector<CalendarCommitmentEntry> entries = {
        note(1, at(2025, 3, 3, 9), at(2025, 3, 3, 10), {}, 7),
        note(2, {}, {}, at(2025, 3, 9, 23), 7),
        note(3, {}, {}, at(2025, 3, 10)),
        note(4, at(2025, 3, 4, 9), at(2025, 3, 4, 10)),
        note(5, at(2025, 3, 4, 9), {}),
    };
    const auto counts =
        countEntriesByRiver(pointers(entries), berlin(), weekSpanOf(berlin(), kMonday, {}));
    EXPECT_EQ(counts.at(7), 2);
    EXPECT_EQ(counts.at(std::nullopt), 1);
}

TEST(WeekMoves, StepsDaysAndSwitchesAtHourHeightSixty) {
    // Five minutes are 5 px here, and the distance is rounded to the nearest step: 7 / 5 = 1.4
    // gives 1, while -3 / 5 = -0.6 gives -1, where truncation would give 0.
    const std::pair<double, int> steps[] = {{2, 0}, {7, 1}, {12, 2}, {-3, -1}, {60, 12}};
    for (const auto& [dy, want] : steps) {
        EXPECT_EQ(fiveMinuteSteps(dy, 60), want) << dy;
    }
    // 150 px over 100 px days is 1.5 and rounds to 2. From column 5 a pull of four days is cut to
    // 1, since column 6 is the last.
    EXPECT_EQ(dayShiftOf(2, 150, 100, true, false), 2);
    EXPECT_EQ(dayShiftOf(5, 400, 100, true, false), 1);
    EXPECT_EQ(dayShiftOf(2, 150, 100, false, false), 0);
    EXPECT_EQ(dayShiftOf(2, 150, 100, true, true), 0);
    EXPECT_EQ(weekSwitchOf(6, 20, 100), WeekSwitch::none);
    EXPECT_EQ(weekSwitchOf(6, 40, 100), WeekSwitch::next);
    EXPECT_EQ(weekSwitchOf(0, -40, 100), WeekSwitch::previous);
    EXPECT_EQ(daySwitchOf(-40, 100), WeekSwitch::previous);
    // One pixel short of the 40 that switch in the line above, so the threshold at this width lies
    // between 39 and 40.
    EXPECT_EQ(daySwitchOf(39, 100), WeekSwitch::none);
    // The drag is added to the old end in five-minute steps; 10:37 becomes 10:42 and is not
    // snapped to a round time. Below, 200 minutes upwards would pass the start, so the end stops
    // 15 minutes after it.
    EXPECT_EQ(resizedEnd(at(2025, 3, 3, 10), at(2025, 3, 3, 10, 37), 5, 60),
              at(2025, 3, 3, 10, 42));
    EXPECT_EQ(resizedEnd(at(2025, 3, 3, 10), at(2025, 3, 3, 11), -200, 60), at(2025, 3, 3, 10, 15));
}

TEST(WeekMoves, DoubleClickSlots) {
    // Minutes are rounded down to five: 1439.5 gives 23:55, where rounding to the nearest would
    // give 24:00, outside the day.
    const auto last = gridSlotAt(650, 1439.5, 100, 60);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->column, 6);
    EXPECT_EQ(last->hour, 23);
    EXPECT_EQ(last->minute, 55);
    const auto nine = gridSlotAt(120, 9 * 60 + 2, 100, 60);
    EXPECT_EQ(nine->column, 1);
    EXPECT_EQ(nine->minute, 0);
    // Left of the grid there is no slot; truncating -1 / 100 to an integer would wrongly yield
    // column 0.
    EXPECT_FALSE(gridSlotAt(-1, 10, 100, 60));
}

TEST(WeekTileLabel, BothLinesScaleDownTogetherNeverUp) {
    struct Case {
        double w, h;            // the tile
        double w1, h1, w2, h2;  // title and times at their natural sizes
        // The expected values follow from 16 px of horizontal and 12 px of vertical insets and a 2
        // px gap between the lines. The long title gives (116 - 16) / 200 = 0.5; the 30 px tile
        // gives (30 - 12) / (17 + 2 + 15) = 18 / 34. The smaller ratio wins, kept between 0 and 1.
        double scale;
    } cases[] = {
        {216, 60, 80, 17, 70, 15, 1},          // fits: natural size, not enlarged
        {116, 60, 200, 17, 70, 15, 0.5},       // a long title narrows both lines
        {216, 52, 80, 30, 70, 30, 40 / 62.0},  // too tall for the 52 px minimum
        {216, 30, 80, 17, 70, 15, 18 / 34.0},  // height is the tighter bound
        {216, 12, 80, 17, 70, 15, 0},          // a 5-minute tile at midnight: no room
        {16, 60, 80, 17, 70, 15, 0},           // no width inside the insets
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(fitTileLabel(c.w, c.h, c.w1, c.h1, c.w2, c.h2).scale, c.scale, 1e-9)
            << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace kestrova::calendar
