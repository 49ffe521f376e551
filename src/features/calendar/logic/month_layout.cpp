/*
 * Does the month view's arithmetic without touching any widget. Entries are split into bars and
 * timed rows, bars are packed into lanes one week row at a time, and the lane and height helpers
 * then decide what fits in a cell and what goes into a "more" line. The remaining functions answer
 * which entries belong to a day and keep the set of active folder keys. Entries are passed on as
 * pointers into the caller's vector, which must stay alive and unchanged while the results are
 * used.
 */
#include "features/calendar/logic/month_layout.h"

#include <algorithm>
#include <cmath>

#include "core/time/civil.h"

namespace kestrova::calendar {

DateTime monthGridStart(const CalendarZone& zone, const DateTime& month) {
    const DateTimeParts p = zone.parts(month);
    // The grid begins with the week that holds the 1st, so its first dates may belong to the
    // previous month.
    return zone.startOfWeek(zone.at(p.year, p.month, 1));
}

std::vector<DateTime> monthGridDates(const CalendarZone& zone, const DateTime& month) {
    const DateTime start = monthGridStart(zone, month);
    std::vector<DateTime> out;
    out.reserve(42);
    // Always six rows of seven dates, so the grid keeps its size whatever the month. Each date is
    // stepped from the start by calendar days.
    for (int i = 0; i < 42; ++i) {
        out.push_back(zone.addCalendarDays(start, i));
    }
    return out;
}

double barTop(double rowHeight) {
    // A row of 80 gives 28, one of 40 is raised from 14 to 20, and one of 100 is lowered from 35
    // to 32.
    return std::clamp(0.35 * rowHeight, 20.0, 32.0);
}

// Maps an instant to its local date's serial number, so two instants on the same date in the zone
// compare equal whatever their hours.
std::int64_t localDayNumber(const CalendarZone& zone, const DateTime& d) {
    const DateTimeParts p = zone.parts(d);
    return time::daysFromCivil(p.year, static_cast<unsigned>(p.month),
                               static_cast<unsigned>(p.day));
}

MonthData monthDataOf(const std::vector<CalendarCommitmentEntry>& entries,
                      const CalendarZone& zone) {
    MonthData data;
    std::map<std::int64_t, std::vector<std::pair<DateTime, const CalendarCommitmentEntry*>>> timed;
    for (const CalendarCommitmentEntry& e : entries) {
        const CalendarEventTiming t = e.timing(zone);
        if (t.isAllDay || t.isDueOnly) {
            data.barEntries.push_back(&e);
        } else if (t.hasRange) {
            timed[localDayNumber(zone, *t.start)].emplace_back(*t.start, &e);
        }
    }
    for (auto& [day, list] : timed) {
        // Stable, so entries with the same start keep the order in which they were given.
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a.first.isBefore(b.first); });
        auto& out = data.timedByDay[day];
        for (const auto& [start, entry] : list) {
            out.push_back(entry);
        }
    }
    return data;
}

std::vector<AllDayPlacement> placeAllDay(const std::vector<const CalendarCommitmentEntry*>& bars,
                                         const CalendarZone& zone, const DateTime& rowStart) {
    std::vector<AllDayPlacement> out;
    // Holds, for each lane, the last column its bars occupy.
    std::vector<int> lanes;
    for (const CalendarCommitmentEntry* e : bars) {
        const CalendarEventTiming t = e->timing(zone);
        const auto first = t.first();
        const auto last = t.last();
        if (!first || !last) {
            continue;
        }
        const auto startOffset = zone.daysBetween(rowStart, *first);
        const auto endOffset = zone.daysBetween(rowStart, *last);
        // Clips the bar to the week's columns 0 to 6. Offsets -2 to 3 become columns 0 to 3, a
        // span of 4; a bar wholly before or after the week is skipped below.
        const int endColumn = static_cast<int>(std::min<std::int64_t>(endOffset, 6));
        const int startColumn = static_cast<int>(std::max<std::int64_t>(startOffset, 0));
        if (endColumn < 0 || startColumn > 6) {
            continue;
        }
        int lane = 0;
        // Takes the first lane whose last bar ends before this one starts. Bars over columns 0-2,
        // 1-4 and 3-5 get lanes 0, 1 and 0. Placement follows the given order, so a bar that would
        // fit in the gap before an already placed one still moves to another lane.
        while (lane < static_cast<int>(lanes.size()) &&
               lanes[static_cast<std::size_t>(lane)] >= startColumn) {
            ++lane;
        }
        if (lane == static_cast<int>(lanes.size())) {
            lanes.push_back(endColumn);
        } else {
            lanes[static_cast<std::size_t>(lane)] = endColumn;
        }
        // The two comparisons use the unclipped offsets, so they tell whether the bar really
        // begins and ends inside this week or continues beyond it.
        out.push_back({e, startColumn, endColumn - startColumn + 1, lane, startOffset >= 0,
                       endOffset <= 6, e->displayTitle()});
    }
    return out;
}

double timedRowsTop(const std::vector<AllDayPlacement>& rowBars, int column, double rowHeight,
                    double dateBottom) {
    int lanes = 0;
    // Only bars crossing this column count, but by their lane number: a day with just a bar in
    // lane 1 still leaves room for lane 0 above it.
    for (const AllDayPlacement& p : rowBars) {
        if (column >= p.startColumn && column < p.startColumn + p.span) {
            lanes = std::max(lanes, p.lane + 1);
        }
    }
    if (lanes == 0) {
        return dateBottom;
    }
    return std::max(dateBottom, barTop(rowHeight) + kLaneStep * (lanes - 1) + kBarHeight + 2);
}

int shownBarLanes(const std::vector<AllDayPlacement>& rowBars, double rowHeight, double moreLine,
                  double kept) {
    int lanes = 0;
    for (const AllDayPlacement& p : rowBars) {
        lanes = std::max(lanes, p.lane + 1);
    }
    // The first bar needs only its own height; after that each full lane step of free room adds
    // one more.
    const auto fitting = [&](double room) {
        const double free = room - barTop(rowHeight) - kBarHeight;
        return free < 0 ? 0 : static_cast<int>(free / kLaneStep) + 1;
    };
    // Tried first without the "more" line, which is not needed if everything fits. Only when some
    // lanes must go is its height set aside, sharing the kept room instead of adding to it.
    if (lanes <= fitting(rowHeight - 2 - kept)) {
        return lanes;
    }
    return std::min(lanes, fitting(rowHeight - 2 - std::max(kept, moreLine)));
}

std::vector<AllDayPlacement> shownBars(const std::vector<AllDayPlacement>& rowBars, int lanes) {
    std::vector<AllDayPlacement> out;
    for (const AllDayPlacement& p : rowBars) {
        if (p.lane < lanes) {
            out.push_back(p);
        }
    }
    return out;
}

std::size_t hiddenBarsOn(const std::vector<AllDayPlacement>& rowBars, int column, int lanes) {
    std::size_t hidden = 0;
    for (const AllDayPlacement& p : rowBars) {
        // A hidden bar is counted on each day it covers, so one that spans three columns adds to
        // the count of all three.
        if (p.lane >= lanes && column >= p.startColumn && column < p.startColumn + p.span) {
            ++hidden;
        }
    }
    return hidden;
}

std::string moreLabel(std::size_t timedCount, std::size_t shown) {
    // Also guards the unsigned subtraction below, which would wrap around. With 7 entries and 3
    // shown the label is "+4 more".
    if (timedCount <= shown) {
        return {};
    }
    return "+" + std::to_string(timedCount - shown) + " more";
}

std::size_t timedRowsThatFit(const std::vector<double>& heights, std::size_t total, double room,
                             double moreLine) {
    const std::size_t listed = std::min(heights.size(), total);
    double used = 0;
    std::size_t fit = 0;
    while (fit < listed && used + heights[fit] <= room) {
        used += heights[fit];
        ++fit;
    }
    // Rows left out need their line: give it the room of the last listed rows.
    while (fit < total && fit > 0 && used + moreLine > room) {
        --fit;
        used -= heights[fit];
    }
    return fit;
}

int barDayShift(double dx, double rowWidth) {
    const double column = rowWidth / 7;
    // Rounds to the nearest column, halves away from zero: with a row width of 700, a drag of 150
    // moves two days and -150 moves minus two. A row without width gives no shift.
    return column > 0 ? static_cast<int>(std::round(dx / column)) : 0;
}

bool barCoversDay(const CalendarCommitmentEntry& entry, const CalendarZone& zone,
                  const DateTime& day) {
    const CalendarEventTiming t = entry.timing(zone);
    // Missing times fall back on one another, the due time standing in for an absent start or end.
    // An entry without times takes the asked day itself and so counts as covering it.
    const DateTime first = t.start ? *t.start : (t.due ? *t.due : day);
    const DateTime last = t.end ? *t.end : (t.due ? *t.due : (t.start ? *t.start : first));
    const auto d = localDayNumber(zone, day);
    return localDayNumber(zone, first) <= d && d <= localDayNumber(zone, last);
}

bool entryIsOnDay(const CalendarCommitmentEntry& entry, const CalendarZone& zone,
                  const DateTime& day) {
    const DateTime d = zone.dateOnly(day);
    return entry.timing(zone).overlaps(d, zone.addCalendarDays(d, 1));
}

std::vector<const CalendarCommitmentEntry*> entriesOfDay(
    const std::vector<CalendarCommitmentEntry>& entries, const CalendarZone& zone,
    const DateTime& day) {
    const DateTime d = zone.dateOnly(day);
    const DateTime next = zone.addCalendarDays(d, 1);
    struct Row {
        bool allDay;
        DateTime first;
        const CalendarCommitmentEntry* entry;
    };
    std::vector<Row> rows;
    for (const CalendarCommitmentEntry& e : entries) {
        const CalendarEventTiming t = e.timing(zone);
        if (t.overlaps(d, next)) {
            // An entry without a first time sorts as if it began with the day, instead of being
            // dropped.
            rows.push_back({t.isAllDay || t.isDueOnly, t.first().value_or(d), &e});
        }
    }
    // All-day and due-only entries come first, then the rest by start. One that began on an
    // earlier day precedes those starting today, and ties keep their input order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.allDay != b.allDay) {
            return a.allDay;
        }
        return a.first.isBefore(b.first);
    });
    std::vector<const CalendarCommitmentEntry*> out;
    out.reserve(rows.size());
    for (const Row& r : rows) {
        out.push_back(r.entry);
    }
    return out;
}

std::set<RiverKey> riverKeysOf(const std::vector<CalendarCommitmentEntry>& entries) {
    std::set<RiverKey> keys;
    for (const CalendarCommitmentEntry& e : entries) {
        keys.insert(e.riverKey());
    }
    // The empty optional is the key of entries without a folder. Adding it when there are no
    // entries keeps the result from ever being empty.
    if (keys.empty()) {
        keys.insert(std::nullopt);
    }
    return keys;
}

std::set<RiverKey> toggleRiverKey(std::set<RiverKey> active, RiverKey key,
                                  const std::vector<CalendarCommitmentEntry>& entries) {
    if (!active.erase(key)) {
        active.insert(key);
    }
    // Switching off the last active key turns every key of the entries back on: with {3} active,
    // toggling 3 empties the set and brings them all back.
    if (active.empty()) {
        return riverKeysOf(entries);
    }
    return active;
}

std::set<RiverKey> followRiverInputs(const std::set<RiverKey>& active,
                                     const std::vector<CalendarCommitmentEntry>& entries,
                                     const std::set<std::int64_t>& riverIds) {
    std::set<RiverKey> next = active;
    for (const RiverKey& k : riverKeysOf(entries)) {
        next.insert(k);
    }
    // Runs after the entries' keys were added, so an entry still pointing to a folder outside
    // riverIds cannot bring its key in here. The key for entries without a folder has no id to
    // check and stays.
    std::erase_if(next, [&](const RiverKey& k) { return k && !riverIds.contains(*k); });
    if (next.empty()) {
        return riverKeysOf(entries);
    }
    return next;
}

}  // namespace kestrova::calendar
