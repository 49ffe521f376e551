/*
 * Works out what the recap charts and the card sheet show, as numbers and labels, without drawing.
 * wordChartBars and stackChartBars parse the day keys, drop unreadable ones and pass the rest to
 * barsOf, which builds bars, labels and navigation flags for the chosen range. chartBoundsFor
 * scans both series for the limits that barsOf clamps the selected month or year into. The other
 * functions are separate calculations for the axis, bar placement, sheet size and gestures; no
 * state is kept between calls.
 */
#include "features/recaps/models/recap_chart_geometry.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "features/recaps/models/recap_values.h"

namespace kestrova::recaps {

namespace {

// Common shape of both series, so barsOf need not know which chart it serves. The word chart
// leaves `secondary` at 0.
struct Point {
    CivilDay day;
    std::int64_t primary;
    std::int64_t secondary;
};

ChartBars barsOf(std::vector<Point> points, RecapWordTrendRange range, CivilDay selectedMonth,
                 int selectedYear, const ChartBounds& bounds) {
    ChartBars result;
    // The order matters below: front() and back() must be the earliest and latest day, and the
    // past 90 days are cut from the end. Being stable, the sort leaves points of the same day in
    // input order.
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& b) { return a.day < b.day; });
    if (points.empty()) {
        return result;
    }
    std::map<std::int64_t, const Point*> byDay;
    for (const Point& p : points) {
        // For a repeated day the later point overwrites the earlier, so month and year views show
        // the last one given. The map points into `points`, which must not be changed from here
        // on.
        byDay[p.day.dayNumber()] = &p;
    }
    // A day without a point still gets a bar, with zero values, so a month or year has no gaps.
    const auto barFor = [&](const CivilDay& day) {
        const auto it = byDay.find(day.dayNumber());
        return it == byDay.end() ? ChartBar{day}
                                 : ChartBar{day, it->second->primary, it->second->secondary};
    };
    switch (range) {
        case RecapWordTrendRange::past90Days: {
            // 120 points skip 30, 40 points skip none. The comparison comes first because the
            // unsigned subtraction would wrap for fewer than 90.
            const std::size_t skip = points.size() > 90 ? points.size() - 90 : 0;
            for (std::size_t i = skip; i < points.size(); ++i) {
                result.bars.push_back({points[i].day, points[i].primary, points[i].secondary});
            }
            result.barWidth = 6;
            result.firstLabel = shortDateLabel(result.bars.front().day);
            result.lastLabel = shortDateLabel(result.bars.back().day);
            break;
        }
        case RecapWordTrendRange::eachMonth: {
            const CivilDay lowest = bounds.firstMonth.value_or(points.front().day.firstOfMonth());
            const CivilDay highest = bounds.lastMonth.value_or(points.back().day.firstOfMonth());
            // std::clamp needs its upper limit not below the lower one, hence the inner max when
            // the bounds are reversed. With data from January to March, a selected June shows
            // March and disables the next button.
            const CivilDay shown =
                std::clamp(selectedMonth.firstOfMonth(), lowest, std::max(lowest, highest));
            for (int d = 1; d <= shown.daysInMonth(); ++d) {
                result.bars.push_back(barFor({shown.year, shown.month, d}));
            }
            result.barWidth = 10;
            result.title = std::string(monthName(shown.month)) + " " + std::to_string(shown.year);
            result.firstLabel = std::string(shortMonthName(shown.month)) + " 1";
            result.lastLabel = std::string(shortMonthName(shown.month)) + " " +
                               std::to_string(shown.daysInMonth());
            result.previousEnabled = shown > lowest;
            result.nextEnabled = shown < highest;
            result.shownMonth = shown;
            result.shownYear = shown.year;
            break;
        }
        case RecapWordTrendRange::eachYear: {
            const int lowest = bounds.firstYear.value_or(points.front().day.year);
            const int highest = bounds.lastYear.value_or(points.back().day.year);
            const int shown = std::clamp(selectedYear, lowest, std::max(lowest, highest));
            // Ends when the year changes, so leap years get 366 bars without a special case.
            for (CivilDay d{shown, 1, 1}; d.year == shown; d = d.addDays(1)) {
                result.bars.push_back(barFor(d));
            }
            result.barWidth = 3.2;
            result.title = std::to_string(shown);
            result.firstLabel = "Jan 1";
            result.lastLabel = "Dec 31";
            result.previousEnabled = lowest < shown;
            result.nextEnabled = shown < highest;
            result.shownMonth = {shown, 1, 1};
            result.shownYear = shown;
            break;
        }
    }
    return result;
}

}  // namespace

std::int64_t niceMaximum(std::int64_t value) {
    if (value < 1) {
        return 1;
    }
    if (value <= 10) {
        return value;
    }
    // For 340 the loop runs 340, 34, 3 and leaves c at 100; of 100, 200 and 500 the first not
    // below 340 is 500. For 700 none fits, so the result is 10c, 1000.
    std::int64_t c = 1;
    for (std::int64_t v = value; v >= 10; v /= 10) {
        c *= 10;
    }
    for (const std::int64_t step : {c, 2 * c, 5 * c}) {
        if (value <= step) {
            return step;
        }
    }
    return 10 * c;
}

ChartBars wordChartBars(const std::vector<RecapDayWordPoint>& points, RecapWordTrendRange range,
                        CivilDay selectedMonth, int selectedYear, const ChartBounds& bounds) {
    std::vector<Point> parsed;
    for (const RecapDayWordPoint& p : points) {
        if (const auto day = parseDayKey(p.dayKey)) {
            parsed.push_back({*day, p.wordsAdded, 0});
        }
    }
    return barsOf(std::move(parsed), range, selectedMonth, selectedYear, bounds);
}

// Differs from wordChartBars when all values are zero: this returns no bars at all, while the word
// chart still returns bars of height zero. Only points with a readable day key count towards that
// check.
ChartBars stackChartBars(const std::vector<RecapThoughtStackPoint>& points,
                         RecapWordTrendRange range, CivilDay selectedMonth, int selectedYear,
                         const ChartBounds& bounds) {
    std::vector<Point> parsed;
    bool anyValue = false;
    for (const RecapThoughtStackPoint& p : points) {
        if (const auto day = parseDayKey(p.dayKey)) {
            parsed.push_back({*day, p.activeCount, p.archivedCount});
            anyValue = anyValue || p.activeCount + p.archivedCount > 0;
        }
    }
    if (!anyValue) {
        return {};
    }
    return barsOf(std::move(parsed), range, selectedMonth, selectedYear, bounds);
}

std::size_t defaultActiveBar(const std::vector<ChartBar>& bars) {
    // Counts down with i one above the index, since an unsigned index could not drop below 0 to
    // end the loop. An empty list also gives 0, so check for bars before using the result as an
    // index.
    for (std::size_t i = bars.size(); i > 0; --i) {
        if (bars[i - 1].total() > 0) {
            return i - 1;
        }
    }
    return 0;
}

BarPlacement placeBars(std::size_t count, double barWidth, double areaWidth) {
    BarPlacement placement;
    const double n = static_cast<double>(count);
    // Each bar takes its width plus a gap of 2, with 8 for the margins: 90 bars of width 6 need
    // 728. An area of 600 therefore scrolls.
    const double needed = n * (barWidth + 2) + 8;
    if (needed > areaWidth) {
        placement = {true, needed, barWidth, 4, barWidth + 2};
    } else {
        // In an area of 908, 90 bars get a share of 10 each: width 8 and step 10, starting at 5,
        // which is the margin of 4 plus half the gap. A count of 0 would divide by zero, so it is
        // handled first.
        const double share = count == 0 ? 0 : (areaWidth - 8) / n;
        placement = {false, areaWidth, std::max(share - 2, 0.0), 4 + 1, share};
    }
    return placement;
}

ChartBounds chartBoundsFor(const std::vector<RecapDayWordPoint>& words,
                           const std::vector<RecapThoughtStackPoint>& stack) {
    std::optional<CivilDay> earliest;
    std::optional<CivilDay> latest;
    const auto absorb = [&](std::string_view key) {
        if (const auto day = parseDayKey(key)) {
            earliest = !earliest || *day < *earliest ? *day : *earliest;
            latest = !latest || *day > *latest ? *day : *latest;
        }
    };
    for (const auto& p : words) {
        absorb(p.dayKey);
    }
    for (const auto& p : stack) {
        absorb(p.dayKey);
    }
    // Without a readable day all bounds stay empty, and barsOf then falls back to the first and
    // last point of its own series.
    if (!earliest || !latest) {
        return {};
    }
    return {earliest->firstOfMonth(), latest->firstOfMonth(), earliest->year, latest->year};
}

std::string shortDateLabel(const CivilDay& day) {
    return std::string(shortMonthName(day.month)) + " " + std::to_string(day.day);
}

std::string longDateLabel(const CivilDay& day) {
    return std::string(monthName(day.month)) + " " + std::to_string(day.day) + ", " +
           std::to_string(day.year);
}

SheetFrame recapSheetFrame(bool dayCard, double windowWidth, double windowHeight) {
    SheetFrame frame;
    const double shorter = std::min(windowWidth, windowHeight);
    frame.topInset = dayCard ? 24 : 60;
    // The floor of 280 wins in very low windows, even if the sheet is then taller than the space
    // under the inset.
    frame.maxHeight = std::max(windowHeight - frame.topInset, 280.0);
    // Judged by the shorter side, so a wide but low window such as 1200 x 500 still gets a bottom
    // sheet.
    frame.dialog = shorter >= 600;
    if (frame.dialog) {
        frame.bottomInset = dayCard ? 8 : 14;
        frame.maxWidth = dayCard ? 620 : 560;
        frame.minHeight =
            dayCard ? std::min(frame.maxHeight, std::max(0.68 * windowHeight, 470.0)) : 320;
    } else {
        // Capped by maxHeight so the minimum cannot exceed the maximum: a day card in a window 400
        // high wants 420 but gets 376. The fixed 280 needs no cap, as maxHeight is at least that.
        frame.minHeight =
            dayCard ? std::min(frame.maxHeight, std::max(0.72 * windowHeight, 420.0)) : 280;
    }
    return frame;
}

bool flingCloses(double velocityX, double velocityY) {
    // Vertical speed keeps its sign and sideways speed does not: (0, -900) stays open, (-700, 0)
    // closes.
    return velocityY >= 700 || std::fabs(velocityX) >= 700;
}

double monthCarouselHeight(double windowHeight) {
    return std::clamp(windowHeight * 0.62, 430.0, 560.0);
}

int recapPagerTarget(double position, double velocityX, int pageCount) {
    if (pageCount <= 0) {
        return 0;
    }
    double target = std::round(position);
    if (velocityX <= -kRecapPagerFlingVelocity) {
        // The small offset absorbs rounding in a resting position: 0.9999999 counts as page 1, so
        // a fling to the left goes to 2 and not back to 1. From 1.4 the same fling also gives 2,
        // and one to the right gives 1.
        target = std::floor(position + 1e-6) + 1;
    } else if (velocityX >= kRecapPagerFlingVelocity) {
        target = std::ceil(position - 1e-6) - 1;
    }
    // The clamp stops a fling on the first or last page from leaving the range.
    return static_cast<int>(std::clamp(target, 0.0, static_cast<double>(pageCount - 1)));
}

}  // namespace kestrova::recaps
