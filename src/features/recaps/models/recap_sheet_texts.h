// What the recap views say, decided without a widget: which header badge announces which card,
// the card sheet's header texts, the metric rows, tiles and badges a card's totals give, and the
// comparison and day-pattern sentences. The widgets only lay these out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/recaps/models/recap_calendar.h"
#include "features/recaps/models/recap_card_model.h"

namespace kestrova::recaps {

// Yesterday's key and the key of the previous month's first day, as calendar steps from today.
std::string yesterdayDayKey(const CivilDay& today);
std::string previousMonthDayKey(const CivilDay& today);
// The first live card of `type` starting on `periodStartDay`, in list order.
std::optional<RecapCardModel> indicatorCard(const std::vector<RecapCardModel>& cards,
                                            RecapPeriodType type, std::string_view periodStartDay);

struct RecapSheetHeader {
    std::string pill;  // "DAY RECAP"
    std::string title;
    std::string subtitle;
};
RecapSheetHeader recapSheetHeader(const RecapCardModel& card);

enum class MetricAccent {
    wordsWritten,
    wordsDeleted,
    checkboxes,
    created,
    archived,
    deleted,
    readTime
};

struct RecapMetricLine {
    std::string label;
    std::string value;
    std::string icon;  // a symbolic icon name
    MetricAccent accent = MetricAccent::created;
};
// The day card's rows, each only when its count is above 0.
std::vector<RecapMetricLine> dailyMetricRows(const RecapJson& totals);
// The week, year and month cards' tiles, each only when its count is above 0.
std::vector<RecapMetricLine> metricTiles(const RecapJson& totals);
// "n opens", "n edits" and (with `withReadTime`) the read time, each only when above 0.
std::vector<std::string> metricBadges(const RecapJson& totals, bool withReadTime);
// "… words written • … reading" of week and year cards (always shown).
std::string periodSummaryLine(const RecapJson& totals);
// The comparison sentence of a card, none when both percentages read as 0.
std::optional<std::string> comparisonSentence(RecapPeriodType type, const RecapJson& comparison);
std::vector<std::string> dayPatternLines(const RecapJson& dayPatterns);
// "Lifecycle totals: 2 created • 3 archived"; none when all three counts are 0.
std::optional<std::string> lifecycleTotalsLine(const RecapJson& totals);

// One metric of a month card's comparison chart, and the chart's texts.
struct MonthlyComparisonDatum {
    std::string key;
    std::string label;
    std::int64_t current = 0;
    std::int64_t average = 0;
    std::int64_t lastMonth = 0;
    bool isDuration = false;
};
// The usable metrics of `monthly_comparison`, in the chart's order (all-zero ones left out).
std::vector<MonthlyComparisonDatum> monthlyComparisonData(const RecapJson& monthlyComparison);
std::string comparisonValueText(const MonthlyComparisonDatum& datum, std::int64_t value);
std::string comparisonCaption(const MonthlyComparisonDatum& datum);

// A history preview: the counters above 0 in preview order ("Words +: 12"), the highlights the
// full card holds ("Top thought", "Top river", "Weekly trend") and the footer line.
struct RecapPreviewTexts {
    std::vector<std::string> chips;  // at most three
    std::size_t moreMetrics = 0;
    std::vector<std::string> mentions;
    // "No tracked activity in this period." when the card has neither counters nor highlights;
    // empty otherwise, so it never sits above "Includes Top thought".
    std::string emptyLine;
    std::string footer;
};
RecapPreviewTexts recapPreviewTexts(const RecapCardModel& card);

}  // namespace kestrova::recaps
