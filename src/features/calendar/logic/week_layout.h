// The geometry of the day and week time grid as pure functions: slicing entries at midnight,
// the overlap cascade, tile rectangles, deadline markers, the range label, the per-folder
// counts and the pointer arithmetic of moves, resizes and double clicks on empty grid.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/calendar/models/calendar_models.h"

namespace kestrova::calendar {

struct WeekGeometry {
    double hourHeight = 60;
    double gutterWidth = 64;
    double dayHeaderHeight = 32;
    double minEventHeight = 52;
    double cascadeStep = 18;

    static WeekGeometry of(bool dense);
    double gridHeight() const { return 24 * hourHeight; }
};

// Sunday 0, Monday 1 ... Saturday 6; Monday is column 0.
int dayKeyOf(const CalendarZone& zone, const DateTime& d);
inline int columnOfKey(int key) {
    return key == 0 ? 6 : key - 1;
}

struct DaySlice {
    DateTime start;
    DateTime end;
    const CalendarCommitmentEntry* entry = nullptr;
};

struct PlacedSlice {
    DaySlice slice;
    int column = 0;
    int totalColumns = 1;
};

struct EventLayout {
    double left = 0, top = 0, width = 0, height = 0;
    DateTime start, end;
    bool contains(double x, double y) const {
        return x >= left && x <= left + width && y >= top && y <= top + height;
    }
};

// A tile's two label lines (title, then times 2 px below) at their natural sizes, scaled down
// together, never up, to the tile less its 8 px side and 6 px top and bottom insets; 0 when
// nothing fits (a tile of 12 px or less).
struct TileLabelFit {
    double scale = 1;
};
TileLabelFit fitTileLabel(double tileWidth, double tileHeight, double firstWidth,
                          double firstHeight, double secondWidth, double secondHeight);

// The week: its Monday, the next Monday, and the shown day in the day view.
struct WeekSpan {
    DateTime weekStart;
    DateTime weekEnd;
    std::optional<int> singleDayKey;
};
WeekSpan weekSpanOf(const CalendarZone& zone, const DateTime& weekStart,
                    const std::optional<DateTime>& singleDay);

// Slices per day key, in creation order; `entries` must outlive the result.
std::map<int, std::vector<DaySlice>> sliceTimedEntries(
    const std::vector<const CalendarCommitmentEntry*>& entries, const CalendarZone& zone,
    const WeekSpan& span);
std::map<int, std::vector<PlacedSlice>> placeSlices(std::map<int, std::vector<DaySlice>> slices);

// A preview replaces a tile's times (each only where set).
struct SlicePreview {
    std::optional<DateTime> start, end;
};
EventLayout layoutSlice(const PlacedSlice& placed, int dayKey, const CalendarZone& zone,
                        const WeekGeometry& g, double dayWidth, bool singleDay,
                        const std::optional<SlicePreview>& preview = std::nullopt);

struct DeadlineMarker {
    const CalendarCommitmentEntry* entry = nullptr;
    double left = 0, top = 0, width = 0;
    std::string label;  // "Due: <title>"
};
std::vector<DeadlineMarker> deadlineMarkers(
    const std::vector<const CalendarCommitmentEntry*>& dueEntries, const CalendarZone& zone,
    const WeekSpan& span, const WeekGeometry& g, double dayWidth);

// "Jan 6-12, 2025", "Jan 27 - Feb 2, 2025", "Dec 29, 2025 - Jan 4, 2026".
std::string weekRangeLabel(const CalendarZone& zone, const DateTime& weekStart);
// "Mon 6".
std::string dayLabel(const CalendarZone& zone, const DateTime& day);
// A tile's times line, "09:00 - 10:30". A tile of an entry that runs over several days (one per
// day, cut at midnight) names the entry's own start and end with their weekdays instead
// ("Thu 09:00 - Sat 17:00"), so no day's tile ends at a midnight the entry never ends at.
std::string tileTimesLabel(const CalendarZone& zone, const DateTime& shownStart,
                           const DateTime& shownEnd, const std::optional<DateTime>& entryStart,
                           const std::optional<DateTime>& entryEnd);
std::string_view shortMonthName(int month);
std::string_view monthName(int month);
std::string_view weekdayAbbreviation(int weekday);  // 1 = Monday

// Entries of the week per folder key (none counts as its own key).
std::map<std::optional<std::int64_t>, int> countEntriesByRiver(
    const std::vector<const CalendarCommitmentEntry*>& entries, const CalendarZone& zone,
    const WeekSpan& span);

// Vertical pointer travel in whole 5-minute steps: minutes first, both rounded half away
// from zero.
int fiveMinuteSteps(double dy, double hourHeight);
// The day a horizontal drag lands on, as a shift from `dayIndex`, kept within the week.
int dayShiftOf(int dayIndex, double dx, double dayWidth, bool cross, bool single);
enum class WeekSwitch { none, previous, next };
WeekSwitch weekSwitchOf(int dayIndex, double dx, double dayWidth);
WeekSwitch daySwitchOf(double dx, double dayWidth);
// The end a resize gives: at least 15 minutes after the start.
DateTime resizedEnd(const DateTime& start, const DateTime& end, double dy, double hourHeight);

// The slot of a double click on empty grid: the day's column and the 5-minute start.
struct GridSlot {
    int column = 0;
    int hour = 0;
    int minute = 0;
};
std::optional<GridSlot> gridSlotAt(double x, double y, double dayWidth, double hourHeight);

// First scroll target in hours: the selected entry's start (else due) or 7.
double scrollHourFor(const std::optional<CalendarEventTiming>& selected, const CalendarZone& zone);

}  // namespace kestrova::calendar
