// The geometry of the recap charts and of the card sheet, as pure functions: the axis maximum,
// the bars a range shows, how bars are placed (and when their row scrolls), and the sheet's
// presentation sizes. The drawn views only paint what these decide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/recaps/models/recap_calendar.h"
#include "features/recaps/models/recap_series_types.h"

namespace kestrova::recaps {

// Under 1: 1; up to 10: the value; else the first of c, 2c, 5c, 10c not below it (c the power
// of ten of its leading digit): 11 gives 20, 101 gives 200, 999 gives 1000.
std::int64_t niceMaximum(std::int64_t value);

struct ChartBar {
    CivilDay day;
    std::int64_t primary = 0;    // words, or active notes
    std::int64_t secondary = 0;  // archived notes (stack chart)
    std::int64_t total() const { return primary + secondary; }
};

struct ChartBars {
    std::vector<ChartBar> bars;
    double barWidth = 6;
    std::string title;  // empty for the past 90 days
    std::string firstLabel;
    std::string lastLabel;
    bool previousEnabled = false;
    bool nextEnabled = false;
    CivilDay shownMonth{};  // the month or year actually shown (clamped into the data)
    int shownYear = 0;
};

struct ChartBounds {
    std::optional<CivilDay> firstMonth;
    std::optional<CivilDay> lastMonth;
    std::optional<int> firstYear;
    std::optional<int> lastYear;
};

// The bars of one range: the last 90 points, every day of the shown month, or every day of the
// shown year; none when no point has a readable day key.
ChartBars wordChartBars(const std::vector<RecapDayWordPoint>& points, RecapWordTrendRange range,
                        CivilDay selectedMonth, int selectedYear, const ChartBounds& bounds);
ChartBars stackChartBars(const std::vector<RecapThoughtStackPoint>& points,
                         RecapWordTrendRange range, CivilDay selectedMonth, int selectedYear,
                         const ChartBounds& bounds);

// The default highlighted bar: the last with a value above 0, else 0.
std::size_t defaultActiveBar(const std::vector<ChartBar>& bars);

// The bars' placement in an area `width` wide: fixed-width bars in a row that scrolls when
// n x (w + 2) + 8 exceeds the width, otherwise shared evenly.
struct BarPlacement {
    bool scrolls = false;
    double rowWidth = 0;
    double barWidth = 0;
    double firstX = 0;
    double step = 0;  // from one bar's left edge to the next
};
BarPlacement placeBars(std::size_t count, double barWidth, double areaWidth);

// The earliest and latest readable day over both series.
ChartBounds chartBoundsFor(const std::vector<RecapDayWordPoint>& words,
                           const std::vector<RecapThoughtStackPoint>& stack);

// "Mar 3" and "March 3, 2025".
std::string shortDateLabel(const CivilDay& day);
std::string longDateLabel(const CivilDay& day);

// The card sheet's presentation in a window of this size.
struct SheetFrame {
    bool dialog = false;  // else a bottom sheet
    double maxWidth = 0;  // 0: the window's width
    double maxHeight = 0;
    double minHeight = 0;
    double topInset = 0;
    double bottomInset = 0;
};
SheetFrame recapSheetFrame(bool dayCard, double windowWidth, double windowHeight);

// A fling closes the sheet at 700 px/s: downward or sideways, never upward.
bool flingCloses(double velocityX, double velocityY);

// The month carousel's height: 62 % of the window, within 430 .. 560.
double monthCarouselHeight(double windowHeight);

// Where a released drag of the month carousel settles. `position` is the fractional page shown
// (1.4: 40 % of the way from the second page to the third), `velocityX` the drag's speed in px/s
// (negative: the pages were pulled to the left, towards the next one). A fling turns one page
// in its direction from where the drag left the pages; a slower release goes to the nearest.
inline constexpr double kRecapPagerFlingVelocity = 365;
int recapPagerTarget(double position, double velocityX, int pageCount);

}  // namespace kestrova::recaps
