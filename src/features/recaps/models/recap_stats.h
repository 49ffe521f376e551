// The pure parts of a card's statistics: the day's comparison with the 30 days before it, the
// weekday patterns and the monthly comparison, written in the stats format the views read.
#pragma once

#include <optional>
#include <vector>

#include "features/recaps/models/recap_card_model.h"
#include "features/recaps/models/recap_series_types.h"

namespace kestrova::recaps {

// The four averages as integers, then `pct_<key>` as reals: (t - a) / a x 100 when a > 0,
// otherwise 0 for t < 1 and 100 above.
RecapJson comparisonToAverages(const RecapDailyAverages& averages, const RecapCounters& totals);

// Whether a weekday candidate (average, total) replaces the current pick: a clearly larger
// average wins, a clearly smaller one loses, and within 0.0001 only a larger total wins.
bool beatsWeekdayPick(double average, std::int64_t total, const RecapJson* current,
                      std::string_view averageKey, std::string_view totalKey);

// `busiest_created_day` and `cleanup_day` from one point per day; empty without points.
RecapJson dayPatterns(const std::vector<RecapDayLifecyclePoint>& points);

// `monthly_comparison` from the month's totals, last month's, and the six months before the
// card's month (newest first), each counted when any of its totals is above 0.
RecapJson monthlyComparison(const RecapCounters& month, const RecapCounters& lastMonth,
                            const std::vector<RecapCounters>& sixMonths);

// `weekly_development` as written on a month card.
RecapJson weeklyDevelopmentJson(const std::vector<RecapWeekBucket>& weeks);

}  // namespace kestrova::recaps
