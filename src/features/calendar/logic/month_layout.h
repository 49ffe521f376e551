// The month grid as pure functions: the six-week grid, the bars of multi-day entries and
// deadlines in lanes, the per-day lists, the overflow text and the landscape day rules.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/calendar/models/calendar_models.h"

namespace kestrova::calendar {

// Monday of the week holding the month's first day; the grid shows 42 dates from there.
DateTime monthGridStart(const CalendarZone& zone, const DateTime& month);
std::vector<DateTime> monthGridDates(const CalendarZone& zone, const DateTime& month);

// 0.35 of the row height, clamped to 20 ... 32.
double barTop(double rowHeight);
inline constexpr double kBarHeight = 20;
inline constexpr double kLaneStep = 24;

struct MonthData {
    std::vector<const CalendarCommitmentEntry*> barEntries;
    // Local day number (days since the epoch in the zone) -> timed entries sorted by start.
    std::map<std::int64_t, std::vector<const CalendarCommitmentEntry*>> timedByDay;
};
MonthData monthDataOf(const std::vector<CalendarCommitmentEntry>& entries,
                      const CalendarZone& zone);
std::int64_t localDayNumber(const CalendarZone& zone, const DateTime& d);

struct AllDayPlacement {
    const CalendarCommitmentEntry* entry = nullptr;
    int startColumn = 0;
    int span = 1;
    int lane = 0;
    bool startsInRow = false;
    bool endsInRow = false;
    std::string title{};
};
std::vector<AllDayPlacement> placeAllDay(const std::vector<const CalendarCommitmentEntry*>& bars,
                                         const CalendarZone& zone, const DateTime& rowStart);

// Where a day's timed rows start, from the top of its week row: below the date (`dateBottom`)
// and below every bar lane that crosses the day, so a bar never covers a row.
double timedRowsTop(const std::vector<AllDayPlacement>& rowBars, int column, double rowHeight,
                    double dateBottom);

// How many bar lanes a week row of `rowHeight` shows: every lane when all of them fit inside the
// row above the `kept` pixels at its foot (a compact cell's dots), else as many as leave a line
// of `moreLine` under them for "+N more". A lane that does not fit is not drawn half.
int shownBarLanes(const std::vector<AllDayPlacement>& rowBars, double rowHeight, double moreLine,
                  double kept = 0);
// The row's bars in the lanes it shows.
std::vector<AllDayPlacement> shownBars(const std::vector<AllDayPlacement>& rowBars, int lanes);
// How many of the bars crossing `column` lie in lanes the row leaves out.
std::size_t hiddenBarsOn(const std::vector<AllDayPlacement>& rowBars, int column, int lanes);

// "+2 more" under three listed entries; empty when nothing overflows.
std::string moreLabel(std::size_t timedCount, std::size_t shown = 3);
// How many of a day's `total` timed rows fit in `room` (the cell's height below where they
// start), given the heights of the first ones the cell would list: whenever some are left out,
// a line of `moreLine` stays free under the listed ones for "+N more".
std::size_t timedRowsThatFit(const std::vector<double>& heights, std::size_t total, double room,
                             double moreLine);
// Whole days a bar drag moves: the dragged distance over a column width, rounded.
int barDayShift(double dx, double rowWidth);
// Whether a bar entry covers the day (for the day sheet).
bool barCoversDay(const CalendarCommitmentEntry& entry, const CalendarZone& zone,
                  const DateTime& day);

// The landscape grid's rule: an entry is on a day when its first moment lies before the day's
// end and its last on or after the day's start.
bool entryIsOnDay(const CalendarCommitmentEntry& entry, const CalendarZone& zone,
                  const DateTime& day);
// The landscape day list: all-day and due-only entries first, each group by its first moment.
std::vector<const CalendarCommitmentEntry*> entriesOfDay(
    const std::vector<CalendarCommitmentEntry>& entries, const CalendarZone& zone,
    const DateTime& day);

// Folder keys of the entries; {none} when there are none.
using RiverKey = std::optional<std::int64_t>;
std::set<RiverKey> riverKeysOf(const std::vector<CalendarCommitmentEntry>& entries);
// A tap on one key of the drawer; switching off the last key switches every key back on.
std::set<RiverKey> toggleRiverKey(std::set<RiverKey> active, RiverKey key,
                                  const std::vector<CalendarCommitmentEntry>& entries);
// The set after new inputs: every key with an entry on again, deleted folders dropped.
std::set<RiverKey> followRiverInputs(const std::set<RiverKey>& active,
                                     const std::vector<CalendarCommitmentEntry>& entries,
                                     const std::set<std::int64_t>& riverIds);

}  // namespace kestrova::calendar
