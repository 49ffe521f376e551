/*
 * Builds the JSON statistics of a recap card from totals and per-day points the caller has already
 * gathered; the functions share no state and need no order of calls. Weekday averages stay
 * unrounded reals, while monthly averages are rounded to whole numbers. dayPatterns first sums its
 * points by weekday, then lets beatsWeekdayPick compare each weekday with the pick so far, which
 * is read back from the JSON it was written to.
 */
#include "features/recaps/models/recap_stats.h"

#include <array>
#include <cmath>

namespace kestrova::recaps {

namespace {

// A total of 6 against an average of 8 gives -25. Without an average above 0 there is nothing to
// divide by, so a total of 1 or more counts as a full 100.
double percentChange(std::int64_t total, std::int64_t average) {
    if (average > 0) {
        return static_cast<double>(total - average) / static_cast<double>(average) * 100.0;
    }
    return total < 1 ? 0.0 : 100.0;
}

// Sums for one weekday. samples counts its points, those without activity included, so quiet days
// pull the averages down.
struct WeekdayAccumulator {
    std::int64_t samples = 0;
    std::int64_t created = 0;
    std::int64_t archived = 0;
    std::int64_t deleted = 0;
};

// Converts before dividing, so 3 over 2 gives 1.5 and not 1. Callers rule out a zero divisor
// first.
double ratio(std::int64_t a, std::int64_t b) {
    return static_cast<double>(a) / static_cast<double>(b);
}

}  // namespace

// The percentages are taken against the same averages that are written beside them, so a reader
// can recompute one from the other.
RecapJson comparisonToAverages(const RecapDailyAverages& averages, const RecapCounters& totals) {
    RecapJson json = RecapJson::object();
    json["avg_words_added"] = averages.avgWordsAdded;
    json["avg_words_deleted"] = averages.avgWordsDeleted;
    json["avg_checkboxes_checked"] = averages.avgCheckboxesChecked;
    json["avg_thought_created_count"] = averages.avgThoughtCreatedCount;
    json["pct_words_added"] =
        percentChange(totals[RecapCounter::wordsAdded], averages.avgWordsAdded);
    json["pct_words_deleted"] =
        percentChange(totals[RecapCounter::wordsDeleted], averages.avgWordsDeleted);
    json["pct_checkboxes_checked"] =
        percentChange(totals[RecapCounter::checkboxesChecked], averages.avgCheckboxesChecked);
    json["pct_thought_created_count"] =
        percentChange(totals[RecapCounter::thoughtCreatedCount], averages.avgThoughtCreatedCount);
    return json;
}

// The two keys say where the current pick keeps its average and total, so both weekday patterns
// share one rule. For example, 4 over 2 days and 6 over 3 days both average 2, and the larger
// total of 6 wins. A full tie returns false and keeps the earlier pick.
bool beatsWeekdayPick(double average, std::int64_t total, const RecapJson* current,
                      std::string_view averageKey, std::string_view totalKey) {
    if (current == nullptr) {
        return true;
    }
    const double currentAverage = recapDoubleAt(*current, averageKey);
    if (average > currentAverage + 0.0001) {
        return true;
    }
    // A clearly larger average has already returned, so a gap beyond the tolerance here means a
    // smaller one. The tolerance keeps floating-point noise from deciding between equal averages.
    if (std::fabs(average - currentAverage) > 0.0001) {
        return false;
    }
    return total > recapIntAt(*current, totalKey);
}

RecapJson dayPatterns(const std::vector<RecapDayLifecyclePoint>& points) {
    RecapJson result = RecapJson::object();
    if (points.empty()) {
        return result;
    }
    std::array<WeekdayAccumulator, 7> weekdays{};
    for (const RecapDayLifecyclePoint& point : points) {
        const auto day = parseDayKey(point.dayKey);
        // A point whose key is no date is left out entirely and doesn't count as a sample either.
        if (!day) {
            continue;
        }
        // Weekdays run from 1 to 7 with Monday first, so the index is one less.
        WeekdayAccumulator& a = weekdays[static_cast<std::size_t>(day->weekday() - 1)];
        ++a.samples;
        a.created += point.created;
        a.archived += point.archived;
        a.deleted += point.deleted;
    }
    std::optional<RecapJson> busiest;
    std::optional<RecapJson> cleanup;
    // Walking from Monday to Sunday makes the earlier weekday win a full tie.
    for (int weekday = 1; weekday <= 7; ++weekday) {
        const WeekdayAccumulator& a = weekdays[static_cast<std::size_t>(weekday - 1)];
        if (a.samples == 0) {
            continue;
        }
        if (a.created > 0) {
            const double average = ratio(a.created, a.samples);
            if (beatsWeekdayPick(average, a.created, busiest ? &*busiest : nullptr, "avg_created",
                                 "total_created")) {
                busiest = RecapJson{{"weekday", weekday},
                                    {"weekday_name", weekdayName(weekday)},
                                    {"samples", a.samples},
                                    {"avg_created", average},
                                    {"total_created", a.created}};
            }
        }
        const std::int64_t total = a.archived + a.deleted;
        // A weekday without any cleanup never becomes a candidate; since only weekdays with
        // samples get here, the divisions below are by at least 1.
        if (total >= 1) {
            const double average = ratio(total, a.samples);
            if (beatsWeekdayPick(average, total, cleanup ? &*cleanup : nullptr, "avg_cleanup",
                                 "total_cleanup")) {
                cleanup = RecapJson{{"weekday", weekday},
                                    {"weekday_name", weekdayName(weekday)},
                                    {"samples", a.samples},
                                    {"avg_cleanup", average},
                                    {"avg_archived", ratio(a.archived, a.samples)},
                                    {"avg_deleted", ratio(a.deleted, a.samples)},
                                    {"total_cleanup", total},
                                    {"total_archived", a.archived},
                                    {"total_deleted", a.deleted}};
            }
        }
    }
    // A pattern without a pick leaves its key out instead of writing null.
    if (busiest) {
        result["busiest_created_day"] = *busiest;
    }
    if (cleanup) {
        result["cleanup_day"] = *cleanup;
    }
    return result;
}

RecapJson monthlyComparison(const RecapCounters& month, const RecapCounters& lastMonth,
                            const std::vector<RecapCounters>& sixMonths) {
    // Each enum value also serves as the index into kRecapCounterKeys, so the two must keep the
    // same order.
    static constexpr std::array<RecapCounter, 4> kKeys = {
        RecapCounter::wordsAdded, RecapCounter::checkboxesChecked,
        RecapCounter::thoughtCreatedCount, RecapCounter::readMs};
    RecapJson result = RecapJson::object();
    // Months without activity count neither in the sum nor in the divisor: word totals of 100, 0
    // and 200, with the middle month idle, average 150 and not 100. A month active in another
    // metric still counts, adding its 0 here.
    std::int64_t active = 0;
    for (const RecapCounters& m : sixMonths) {
        active += m.anyAboveZero() ? 1 : 0;
    }
    for (const RecapCounter key : kKeys) {
        std::int64_t sum = 0;
        for (const RecapCounters& m : sixMonths) {
            sum += m.anyAboveZero() ? m[key] : 0;
        }
        result[std::string(kRecapCounterKeys[static_cast<std::size_t>(key)])] = {
            {"current", month[key]},
            {"average", active == 0 ? 0 : roundHalfAwayFromZero(ratio(sum, active))},
            {"last_month", lastMonth[key]}};
    }
    return result;
}

RecapJson weeklyDevelopmentJson(const std::vector<RecapWeekBucket>& weeks) {
    // Starting from an explicit array makes a card without weeks give an empty list and not null.
    RecapJson list = RecapJson::array();
    for (const RecapWeekBucket& week : weeks) {
        list.push_back({{"week_start_day", week.weekStartDay},
                        {"week_end_day", week.weekEndDay},
                        {"words_added", week.wordsAdded},
                        {"thoughts_created", week.thoughtsCreated}});
    }
    return list;
}

}  // namespace kestrova::recaps
