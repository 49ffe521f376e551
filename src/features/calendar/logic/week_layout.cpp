/*
 * Turns dated entries into the rectangles of the day and week time grid, and pointer travel back
 * into dates and slots. A WeekSpan from weekSpanOf bounds the work: sliceTimedEntries cuts entries
 * per day key, placeSlices gives the slices of a day their overlap columns, and layoutSlice turns
 * a placed slice into pixels, so the three run in that order. Deadlines take a separate path
 * through deadlineMarkers. The functions keep no state between calls; slices and markers carry
 * pointers to the caller's entries. Weeks are half-open, so a moment exactly at weekEnd belongs to
 * the next one.
 */
#include "features/calendar/logic/week_layout.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <set>

#include "features/calendar/logic/month_layout.h"

namespace kestrova::calendar {
namespace {

constexpr std::array<std::string_view, 12> kShortMonths = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Mon", "Tue", "Wed", "Thu",
                                                       "Fri", "Sat", "Sun"};

// Reads the clock in the zone and drops seconds, so 10:30 gives 630. On a day with a clock change
// this is the time shown on the clock, not the minutes elapsed since midnight, which keeps tiles
// level with the hour lines.
double minuteOfDay(const CalendarZone& zone, const DateTime& t) {
    const DateTimeParts p = zone.parts(t);
    return p.hour * 60 + p.minute;
}

}  // namespace

WeekGeometry WeekGeometry::of(bool dense) {
    WeekGeometry g;
    if (dense) {
        g.hourHeight = 50;
        g.gutterWidth = 52;
        g.dayHeaderHeight = 24;
    }
    // The cap matters for the normal grid, where 0.9 * 60 = 54 becomes 52; the dense grid gets 45.
    // It must follow the dense branch because it reads the final hourHeight.
    g.minEventHeight = std::min(0.9 * g.hourHeight, 52.0);
    return g;
}

int dayKeyOf(const CalendarZone& zone, const DateTime& d) {
    // Weekdays run from 1 for Monday to 7 for Sunday, so the remainder changes only Sunday, to 0.
    // columnOfKey relies on this when it puts key 0 in the last column.
    return zone.parts(d).weekday % 7;
}

// The span covers the full week even in the day view. Only the key of the single day is kept, and
// the slicing and marker functions filter by it, so singleDay should lie in the week of weekStart.
WeekSpan weekSpanOf(const CalendarZone& zone, const DateTime& weekStart,
                    const std::optional<DateTime>& singleDay) {
    WeekSpan span{weekStart, zone.addCalendarDays(weekStart, 7), std::nullopt};
    if (singleDay) {
        span.singleDayKey = dayKeyOf(zone, *singleDay);
    }
    return span;
}

// Walks each entry from midnight to midnight after clipping it to the week. Tuesday 22:00 to
// Wednesday 01:00 yields 22:00-00:00 under key 2 and 00:00-01:00 under key 3. Entries without both
// a start and an end are left out, and days without slices get no key.
std::map<int, std::vector<DaySlice>> sliceTimedEntries(
    const std::vector<const CalendarCommitmentEntry*>& entries, const CalendarZone& zone,
    const WeekSpan& span) {
    std::map<int, std::vector<DaySlice>> out;
    for (const CalendarCommitmentEntry* entry : entries) {
        const CalendarEventTiming t = entry->timing(zone);
        if (!t.start || !t.end) {
            continue;
        }
        if (!t.end->isAfter(span.weekStart) || !t.start->isBefore(span.weekEnd)) {
            continue;
        }
        DateTime cursor = std::max(*t.start, span.weekStart).toLocal();
        const DateTime stop = std::min(*t.end, span.weekEnd).toLocal();
        while (cursor.isBefore(stop)) {
            const int key = dayKeyOf(zone, cursor);
            // Steps by calendar day rather than by 24 hours, so a day of 23 or 25 hours is still
            // cut at its own midnight.
            const DateTime nextMidnight = zone.addCalendarDays(zone.dateOnly(cursor), 1);
            if (span.singleDayKey && key != *span.singleDayKey) {
                cursor = nextMidnight;
                continue;
            }
            const DateTime sliceEnd = std::min(nextMidnight, stop);
            out[key].push_back({cursor, sliceEnd, entry});
            cursor = sliceEnd;
        }
    }
    return out;
}

// Gives each slice the lowest column that no still-running slice holds. For 9-11, 10-12 and 11-13
// the columns are 0, 1 and 0, because the first slice has ended when the third begins.
std::map<int, std::vector<PlacedSlice>> placeSlices(std::map<int, std::vector<DaySlice>> slices) {
    std::map<int, std::vector<PlacedSlice>> out;
    for (auto& [key, day] : slices) {
        // The column search looks only at slices already placed, so it needs them in order of
        // start. The stable sort keeps equal starts in input order, so they don't swap columns
        // between calls.
        std::stable_sort(day.begin(), day.end(), [](const DaySlice& a, const DaySlice& b) {
            return a.start.isBefore(b.start);
        });
        std::vector<PlacedSlice> placed;
        placed.reserve(day.size());
        std::vector<std::size_t> active;
        int columnsUsed = 0;
        for (const DaySlice& slice : day) {
            // An end equal to the new start frees the column, so back-to-back entries don't
            // cascade.
            std::erase_if(active,
                          [&](std::size_t i) { return !placed[i].slice.end.isAfter(slice.start); });
            std::set<int> taken;
            for (std::size_t i : active) {
                taken.insert(placed[i].column);
            }
            int column = 0;
            while (taken.contains(column)) {
                ++column;
            }
            placed.push_back({slice, column, 1});
            active.push_back(placed.size() - 1);
            columnsUsed = std::max(columnsUsed, column + 1);
        }
        // The count is the day's maximum, not that of one overlapping group: a slice that stands
        // alone is narrowed as well when others overlap elsewhere in the day.
        for (PlacedSlice& p : placed) {
            p.totalColumns = columnsUsed;
        }
        out.emplace(key, std::move(placed));
    }
    return out;
}

// A preview changes the times, and with them top and height, but not the column: left follows the
// dayKey passed in, so a drag to another day has to pass the new key.
EventLayout layoutSlice(const PlacedSlice& placed, int dayKey, const CalendarZone& zone,
                        const WeekGeometry& g, double dayWidth, bool singleDay,
                        const std::optional<SlicePreview>& preview) {
    DateTime start = placed.slice.start;
    DateTime end = placed.slice.end;
    if (preview) {
        start = preview->start.value_or(start);
        end = preview->end.value_or(end);
    }
    EventLayout l;
    l.start = start;
    l.end = end;
    l.top = minuteOfDay(zone, start) / 60 * g.hourHeight;
    // Height comes from the duration, not from the clock time of the end: a slice cut at midnight
    // ends at 00:00, which would read as minute 0.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(end - start).count();
    l.height = std::max(static_cast<double>(minutes) / 60 * g.hourHeight, g.minEventHeight);
    // Near the foot of the grid the minimum height gives way. With 60 px hours a 23:30 start has
    // top 1410, and 52 px would pass 1440, so the tile gets 30 px; 12 px is the floor.
    if (l.top + l.height > g.gridHeight()) {
        l.height = std::max(g.gridHeight() - l.top, 12.0);
    }
    // Each column beyond the first takes one cascade step off the width, down to 45% of the day.
    // With a 100 px day, three columns give 64 px and column 2 starts at 36. Five columns give 45
    // px, and column 4 starts at 55 instead of 72, so the tile stays inside its day.
    l.width = std::max(0.45 * dayWidth, dayWidth - (placed.totalColumns - 1) * g.cascadeStep);
    l.left = (singleDay ? 0 : columnOfKey(dayKey) * dayWidth) +
             std::min(placed.column * g.cascadeStep, dayWidth - l.width);
    return l;
}

// Any entry with a due moment gets a marker, even one that also has a time range. Markers come out
// in order of due time, with equal times in input order.
std::vector<DeadlineMarker> deadlineMarkers(
    const std::vector<const CalendarCommitmentEntry*>& dueEntries, const CalendarZone& zone,
    const WeekSpan& span, const WeekGeometry& g, double dayWidth) {
    struct Due {
        DateTime due;
        const CalendarCommitmentEntry* entry;
    };
    std::vector<Due> dues;
    for (const CalendarCommitmentEntry* e : dueEntries) {
        const CalendarEventTiming t = e->timing(zone);
        if (t.due) {
            dues.push_back({*t.due, e});
        }
    }
    std::stable_sort(dues.begin(), dues.end(),
                     [](const Due& a, const Due& b) { return a.due.isBefore(b.due); });
    std::vector<DeadlineMarker> out;
    for (const Due& d : dues) {
        if (d.due.isBefore(span.weekStart) || !d.due.isBefore(span.weekEnd)) {
            continue;
        }
        const int key = dayKeyOf(zone, d.due);
        if (span.singleDayKey && key != *span.singleDayKey) {
            continue;
        }
        const double y = minuteOfDay(zone, d.due) / 60 * g.hourHeight;
        if (y < 0 || y > g.gridHeight()) {
            continue;
        }
        // The marker box starts 20 px above the due line and is moved to stay within the grid.
        // With 60 px hours, 23:50 lies at 1430, so top would be 1410; 1450.5 passes 1440 and top
        // becomes 1399.5.
        double top = std::max(y - 20, 0.0);
        if (top + 40.5 > g.gridHeight()) {
            top = std::max(g.gridHeight() - 40.5, 0.0);
        }
        const double left = (span.singleDayKey ? 0 : columnOfKey(key) * dayWidth) + 6;
        out.push_back({d.entry, left, top, dayWidth - 12, "Due: " + d.entry->displayTitle()});
    }
    return out;
}

// Months count from 1. Anything outside 1 to 12 makes at() throw std::out_of_range, 0 included,
// since -1 wraps to a huge index. The two lookups below work the same way.
std::string_view shortMonthName(int month) {
    return kShortMonths.at(static_cast<std::size_t>(month - 1));
}
std::string_view monthName(int month) {
    return kMonths.at(static_cast<std::size_t>(month - 1));
}
std::string_view weekdayAbbreviation(int weekday) {
    return kWeekdays.at(static_cast<std::size_t>(weekday - 1));
}

std::string weekRangeLabel(const CalendarZone& zone, const DateTime& weekStart) {
    const DateTimeParts first = zone.parts(weekStart);
    const DateTimeParts last = zone.parts(zone.addCalendarDays(weekStart, 6));
    // Each day next to its own month (and year): "Dec - Jan 28-3" reads as two ranges.
    const std::string from =
        std::string(shortMonthName(first.month)) + " " + std::to_string(first.day);
    // The year is compared before the month because a week that crosses New Year also changes
    // month and would otherwise lose its second year.
    if (first.year != last.year) {
        return from + ", " + std::to_string(first.year) + " - " +
               std::string(shortMonthName(last.month)) + " " + std::to_string(last.day) + ", " +
               std::to_string(last.year);
    }
    if (first.month != last.month) {
        return from + " - " + std::string(shortMonthName(last.month)) + " " +
               std::to_string(last.day) + ", " + std::to_string(first.year);
    }
    return from + "-" + std::to_string(last.day) + ", " + std::to_string(first.year);
}

std::string dayLabel(const CalendarZone& zone, const DateTime& day) {
    const DateTimeParts p = zone.parts(day);
    return std::string(weekdayAbbreviation(p.weekday)) + " " + std::to_string(p.day);
}

std::string tileTimesLabel(const CalendarZone& zone, const DateTime& shownStart,
                           const DateTime& shownEnd, const std::optional<DateTime>& entryStart,
                           const std::optional<DateTime>& entryEnd) {
    // One tick is taken off the end so that an entry from Monday 22:00 to Tuesday 00:00 still
    // counts as a single day and keeps the short form.
    if (entryStart && entryEnd && *entryEnd > *entryStart &&
        localDayNumber(zone, *entryStart) != localDayNumber(zone, *entryEnd - Duration(1))) {
        const auto withDay = [&](const DateTime& t) {
            return std::string(weekdayAbbreviation(zone.parts(t).weekday)) + " " +
                   formatHourMinute(zone, t);
        };
        return withDay(*entryStart) + " - " + withDay(*entryEnd);
    }
    return formatHourMinute(zone, shownStart) + " - " + formatHourMinute(zone, shownEnd);
}

// Counts over the whole week, even when the span names a single day. An entry counts once: by its
// range if it has one, and by its due moment only otherwise.
std::map<std::optional<std::int64_t>, int> countEntriesByRiver(
    const std::vector<const CalendarCommitmentEntry*>& entries, const CalendarZone& zone,
    const WeekSpan& span) {
    std::map<std::optional<std::int64_t>, int> counts;
    for (const CalendarCommitmentEntry* e : entries) {
        const CalendarEventTiming t = e->timing(zone);
        bool inWeek = false;
        if (t.hasRange) {
            inWeek = t.end->isAfter(span.weekStart) && t.start->isBefore(span.weekEnd);
        } else if (t.due) {
            inWeek = !t.due->isBefore(span.weekStart) && t.due->isBefore(span.weekEnd);
        }
        if (inWeek) {
            ++counts[e->riverKey()];
        }
    }
    return counts;
}

// With 50 px hours, -13 px is -15.6 minutes, rounded to -16, then -3.2 steps, rounded to -3.
int fiveMinuteSteps(double dy, double hourHeight) {
    const double minutes = std::round(dy / hourHeight * 60);
    return static_cast<int>(std::round(minutes / 5));
}

int dayShiftOf(int dayIndex, double dx, double dayWidth, bool cross, bool single) {
    if (single) {
        return 0;
    }
    const double f = cross && dayWidth > 0 ? dx / dayWidth : 0;
    // Clamping the target day and then subtracting keeps the result a shift: from day 5, 260 px
    // over 100 px columns rounds to 3, day 8 is held at 6, and the shift is 1.
    return std::clamp(dayIndex + static_cast<int>(std::round(f)), 0, 6) - dayIndex;
}

WeekSwitch weekSwitchOf(int dayIndex, double dx, double dayWidth) {
    if (dayWidth <= 0) {
        return WeekSwitch::none;
    }
    // p is the dragged left edge in columns. The limits are met when the middle of the column
    // comes within 18 px of either end of the week: with 100 px columns, below -0.32 or above
    // 6.32.
    const double p = dayIndex + dx / dayWidth;
    if (p < 18 / dayWidth - 0.5) {
        return WeekSwitch::previous;
    }
    if (p > 6.5 - 18 / dayWidth) {
        return WeekSwitch::next;
    }
    return WeekSwitch::none;
}

WeekSwitch daySwitchOf(double dx, double dayWidth) {
    if (dx <= -0.4 * dayWidth) {
        return WeekSwitch::previous;
    }
    if (dx >= 0.4 * dayWidth) {
        return WeekSwitch::next;
    }
    return WeekSwitch::none;
}

// The steps are added to the old end, so an end at 10:03 moves to 10:08 and is not snapped to the
// grid.
DateTime resizedEnd(const DateTime& start, const DateTime& end, double dy, double hourHeight) {
    const DateTime moved = end + std::chrono::minutes(5 * fiveMinuteSteps(dy, hourHeight));
    const DateTime shortest = start + std::chrono::minutes(15);
    return moved.isBefore(shortest) ? shortest : moved;
}

std::optional<GridSlot> gridSlotAt(double x, double y, double dayWidth, double hourHeight) {
    if (x < 0 || y < 0 || dayWidth <= 0) {
        return std::nullopt;
    }
    GridSlot slot;
    slot.column = std::clamp(static_cast<int>(std::floor(x / dayWidth)), 0, 6);
    const double raw = std::clamp(y / hourHeight * 60, 0.0, 1439.0);
    // Rounding can reach 1440, which would be hour 24, so the last slot is held at 23:55.
    const int minutes = std::min(static_cast<int>(std::round(raw / 5)) * 5, 1435);
    slot.hour = minutes / 60;
    slot.minute = minutes % 60;
    return slot;
}

double scrollHourFor(const std::optional<CalendarEventTiming>& selected, const CalendarZone& zone) {
    if (selected) {
        // The hour keeps its fraction, so 9:30 gives 9.5, and anything after 23:00 is held at 23.
        if (const auto at = selected->start ? selected->start : selected->due) {
            const DateTimeParts p = zone.parts(*at);
            return std::clamp(p.hour + p.minute / 60.0, 0.0, 23.0);
        }
    }
    return 7;
}

TileLabelFit fitTileLabel(double tileWidth, double tileHeight, double firstWidth,
                          double firstHeight, double secondWidth, double secondHeight) {
    const double width = tileWidth - 16, height = tileHeight - 12;
    if (width <= 0 || height <= 0) {
        return {0};
    }
    const double naturalWidth = std::max(firstWidth, secondWidth);
    const double naturalHeight = firstHeight + 2 + secondHeight;
    double scale = 1;
    if (naturalWidth > width) {
        scale = width / naturalWidth;
    }
    // Tests the height after the width scale. If it is still too tall, the new scale is smaller
    // than the old one, so the width keeps fitting.
    if (naturalHeight > 0 && naturalHeight * scale > height) {
        scale = height / naturalHeight;
    }
    return {scale};
}

}  // namespace kestrova::calendar
