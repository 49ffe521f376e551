/*
 * Turns a recap card and its JSON statistics into the titles, rows, badges and sentences of the
 * sheet and the preview. Figures are read from JSON by key and mostly shown only when above zero,
 * so a quiet period yields short lists or no sentence. Metric order and labels come from constant
 * tables inside the functions. monthlyComparisonData prepares the records that comparisonValueText
 * and comparisonCaption then put into words. The functions keep no state and return their own
 * copies of the text.
 */
#include "features/recaps/models/recap_sheet_texts.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <tuple>

#include "features/recaps/models/recap_values.h"

namespace kestrova::recaps {

namespace {

std::string trimmedText(const RecapJson& object, std::string_view key) {
    std::string text = recapTextAt(object, key);
    // std::isspace is undefined for negative values, so bytes are passed as unsigned char.
    const auto notSpace = [](unsigned char c) { return std::isspace(c) == 0; };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    // base() turns the reverse position into the forward one just after the last non-space
    // character. For blank text the first erase has already emptied the string, and this one
    // removes nothing.
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

// A weekday is a name: "across 4 Mondays", "across 1 Friday".
std::string weekdayPlural(const std::string& name, std::int64_t samples) {
    return samples == 1 ? name : name + "s";
}

// One table row of a metric. Label, key and icon are all plain strings set by position, so
// swapping two of them still compiles and would look up the wrong key.
struct LineSpec {
    const char* label;
    const char* key;
    const char* icon;
    MetricAccent accent;
};

}  // namespace

std::string yesterdayDayKey(const CivilDay& today) {
    return recapDayKey(today.addDays(-1));
}

// Goes to the first of the month before stepping back, so a day the shorter month lacks is never
// involved: March 31 becomes March 1, then February 1.
std::string previousMonthDayKey(const CivilDay& today) {
    return recapDayKey(today.firstOfMonth().addMonths(-1));
}

// Start days are compared as text, so the argument must be written exactly as in the cards. If
// several cards match, the first in the list wins; the caller gets a copy, or nothing when only
// deleted cards match.
std::optional<RecapCardModel> indicatorCard(const std::vector<RecapCardModel>& cards,
                                            RecapPeriodType type, std::string_view periodStartDay) {
    for (const auto& card : cards) {
        if (!card.deleted && card.periodType == type && card.periodStartDay == periodStartDay) {
            return card;
        }
    }
    return std::nullopt;
}

RecapSheetHeader recapSheetHeader(const RecapCardModel& card) {
    RecapSheetHeader header;
    // The pill is built from the label, not the stored name: "Month" becomes "MONTH RECAP".
    std::string kind(recapPeriodLabel(card.periodType));
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    header.pill = kind + " RECAP";
    // Used by week and year cards only; day and month cards word their subtitle from the start day
    // alone.
    const std::string range = card.periodStartDay + " → " + card.periodEndDay;
    switch (card.periodType) {
        case RecapPeriodType::day:
            header.title = "Yesterday summarized";
            header.subtitle = longDayLabel(card.periodStartDay);
            break;
        case RecapPeriodType::week:
            header.title = "Week summarized";
            header.subtitle = range;
            break;
        case RecapPeriodType::month:
            header.title = monthlyRecapTitle(card.periodStartDay);
            header.subtitle =
                monthYearLabel(card.periodStartDay) + " recap • drag through 3 slides";
            break;
        case RecapPeriodType::year:
            header.title = "Year summarized";
            header.subtitle = range;
            break;
    }
    return header;
}

// Rows follow the table's order, with read time last, and a count of zero or less gives no row.
// Totals without any positive figure give an empty list.
std::vector<RecapMetricLine> dailyMetricRows(const RecapJson& totals) {
    static constexpr LineSpec kRows[] = {
        {"Words written", "words_added", "document-edit-symbolic", MetricAccent::wordsWritten},
        {"Words deleted", "words_deleted", "edit-clear-symbolic", MetricAccent::wordsDeleted},
        {"Checkboxes ticked", "checkboxes_checked", "object-select-symbolic",
         MetricAccent::checkboxes},
        {"Thoughts created", "thought_created_count", "list-add-symbolic", MetricAccent::created},
        {"Thoughts archived", "thought_archived_count", "folder-symbolic", MetricAccent::archived},
        {"Thoughts deleted", "thought_deleted_count", "user-trash-symbolic", MetricAccent::deleted},
    };
    std::vector<RecapMetricLine> rows;
    for (const auto& spec : kRows) {
        if (const auto count = recapIntAt(totals, spec.key); count > 0) {
            rows.push_back({spec.label, std::to_string(count), spec.icon, spec.accent});
        }
    }
    // Kept out of the table because its value is in milliseconds: the loop would print the raw
    // number, while this goes through formatMinRead.
    if (const auto readMs = recapIntAt(totals, "read_ms"); readMs > 0) {
        rows.push_back({"Read time", formatMinRead(readMs), "accessories-dictionary-symbolic",
                        MetricAccent::readTime});
    }
    return rows;
}

// Covers the same six counters as dailyMetricRows with shorter labels and without read time, so a
// counter added to one table does not appear in the other. Totals with only words_added at 120 and
// read_ms set give a single tile, "Words +" with 120.
std::vector<RecapMetricLine> metricTiles(const RecapJson& totals) {
    static constexpr LineSpec kTiles[] = {
        {"Words +", "words_added", "document-edit-symbolic", MetricAccent::wordsWritten},
        {"Words -", "words_deleted", "edit-clear-symbolic", MetricAccent::wordsDeleted},
        {"Checked", "checkboxes_checked", "object-select-symbolic", MetricAccent::checkboxes},
        {"Created", "thought_created_count", "list-add-symbolic", MetricAccent::created},
        {"Archived", "thought_archived_count", "folder-symbolic", MetricAccent::archived},
        {"Deleted", "thought_deleted_count", "user-trash-symbolic", MetricAccent::deleted},
    };
    std::vector<RecapMetricLine> tiles;
    for (const auto& spec : kTiles) {
        if (const auto count = recapIntAt(totals, spec.key); count > 0) {
            tiles.push_back({spec.label, std::to_string(count), spec.icon, spec.accent});
        }
    }
    return tiles;
}

std::vector<std::string> metricBadges(const RecapJson& totals, bool withReadTime) {
    std::vector<std::string> badges;
    if (const auto opens = recapIntAt(totals, "open_count"); opens > 0) {
        badges.push_back(std::to_string(opens) + " opens");
    }
    if (const auto edits = recapIntAt(totals, "edit_count"); edits > 0) {
        badges.push_back(std::to_string(edits) + " edits");
    }
    // withReadTime suppresses this badge alone; opens and edits do not depend on it.
    if (const auto readMs = recapIntAt(totals, "read_ms"); withReadTime && readMs > 0) {
        badges.push_back(formatMinRead(readMs));
    }
    return badges;
}

// Shows both figures even when they are zero, unlike the rows and badges, so there is always a
// line to display.
std::string periodSummaryLine(const RecapJson& totals) {
    return std::to_string(recapIntAt(totals, "words_added")) + " words written • " +
           formatMinRead(recapIntAt(totals, "read_ms")) + " reading";
}

std::optional<std::string> comparisonSentence(RecapPeriodType type, const RecapJson& comparison) {
    // Drops the sentence only when both percentages are zero. If words changed and checkboxes did
    // not, both are still printed.
    if (recapDoubleAt(comparison, "pct_words_added") == 0 &&
        recapDoubleAt(comparison, "pct_checkboxes_checked") == 0) {
        return std::nullopt;
    }
    // Hands formatSignedPercent the JSON value itself, not a converted number. The object and key
    // checks come first so that at() is called only for a key that exists; otherwise the value is
    // 0.
    const auto at = [&](std::string_view key) -> RecapJson {
        return comparison.is_object() && comparison.contains(key) ? comparison.at(std::string(key))
                                                                  : RecapJson(0);
    };
    const std::string words = formatSignedPercent(at("pct_words_added"));
    const std::string checks = formatSignedPercent(at("pct_checkboxes_checked"));
    switch (type) {
        case RecapPeriodType::day:
            return "Compared with your last 30 days: " + words + " words and " + checks +
                   " checkboxes.";
        case RecapPeriodType::month:
            return "Vs average days: " + words + " words and " + checks + " checkboxes.";
        // Week and year cards share this shorter wording.
        default:
            return "Vs avg days: " + words + " words, " + checks + " checkboxes";
    }
}

// Gives at most two lines, the busiest day before the cleanup day, each judged on its own.
// Incomplete data drops the line rather than leaving a blank in the sentence.
std::vector<std::string> dayPatternLines(const RecapJson& dayPatterns) {
    std::vector<std::string> lines;
    const auto& busiest = recapObjectAt(dayPatterns, "busiest_created_day");
    if (!busiest.empty()) {
        const std::string name = trimmedText(busiest, "weekday_name");
        const auto samples = recapIntAt(busiest, "samples");
        const double average = recapDoubleAt(busiest, "avg_created");
        // All three are needed: without a name the sentence would start with a bare "s", and an
        // average over no samples says nothing. With "Monday" and one sample it starts "Mondays
        // seemed" and ends "across 1 Monday."
        if (!name.empty() && samples > 0 && average > 0) {
            lines.push_back(name + "s seemed to be your busiest days, creating " +
                            formatOneDecimal(average) + " thoughts on average across " +
                            std::to_string(samples) + " " + weekdayPlural(name, samples) + ".");
        }
    }
    const auto& cleanup = recapObjectAt(dayPatterns, "cleanup_day");
    if (!cleanup.empty()) {
        const std::string name = trimmedText(cleanup, "weekday_name");
        const auto samples = recapIntAt(cleanup, "samples");
        // The condition reads avg_cleanup, but the sentence prints avg_archived and avg_deleted,
        // so one of those may be zero in a line that is shown.
        if (!name.empty() && samples > 0 && recapDoubleAt(cleanup, "avg_cleanup") > 0) {
            lines.push_back(
                name + "s looked like your cleanup days, averaging " +
                formatOneDecimal(recapDoubleAt(cleanup, "avg_archived")) + " archived and " +
                formatOneDecimal(recapDoubleAt(cleanup, "avg_deleted")) + " deleted across " +
                std::to_string(samples) + " " + weekdayPlural(name, samples) + ".");
        }
    }
    return lines;
}

std::optional<std::string> lifecycleTotalsLine(const RecapJson& totals) {
    const auto created = recapIntAt(totals, "thought_created_count");
    const auto archived = recapIntAt(totals, "thought_archived_count");
    const auto deleted = recapIntAt(totals, "thought_deleted_count");
    // No line at all unless one count is positive. Otherwise parts below 1 are left out: 5
    // created, 0 archived and 2 deleted give "Lifecycle totals: 5 created • 2 deleted".
    if (created <= 0 && archived <= 0 && deleted <= 0) {
        return std::nullopt;
    }
    std::string line = "Lifecycle totals:";
    if (created >= 1) {
        line += " " + std::to_string(created) + " created";
    }
    if (archived >= 1) {
        line += " • " + std::to_string(archived) + " archived";
    }
    if (deleted >= 1) {
        line += " • " + std::to_string(deleted) + " deleted";
    }
    return line;
}

std::vector<MonthlyComparisonDatum> monthlyComparisonData(const RecapJson& monthlyComparison) {
    // JSON key, label, and whether the value is a duration. The order here is the order of the
    // result, whatever the order in the JSON.
    static constexpr std::tuple<const char*, const char*, bool> kMetrics[] = {
        {"words_added", "Words written", false},
        {"checkboxes_checked", "Checkboxes ticked", false},
        {"thought_created_count", "Thoughts created", false},
        {"read_ms", "Read time", true},
    };
    std::vector<MonthlyComparisonDatum> data;
    if (!monthlyComparison.is_object()) {
        return data;
    }
    for (const auto& [key, label, duration] : kMetrics) {
        const auto it = monthlyComparison.find(key);
        // One missing or malformed metric is skipped without losing the others.
        if (it == monthlyComparison.end() || !it->is_object()) {
            continue;
        }
        // Filled by position: current, average, last month. All three are integers, so a changed
        // order would compile and silently swap the bars and the average line.
        MonthlyComparisonDatum datum{key,
                                     label,
                                     recapIntAt(*it, "current"),
                                     recapIntAt(*it, "average"),
                                     recapIntAt(*it, "last_month"),
                                     duration};
        // One positive value is enough: 0 now against 40 last month stays in, so a drop to nothing
        // remains visible.
        if (datum.current > 0 || datum.average > 0 || datum.lastMonth > 0) {
            data.push_back(std::move(datum));
        }
    }
    return data;
}

std::string comparisonValueText(const MonthlyComparisonDatum& datum, std::int64_t value) {
    return datum.isDuration ? formatComparisonMinutes(value) : std::to_string(value);
}

// All three figures go through comparisonValueText, so they share one unit. With 120 now, 90 last
// month and 100 on average it reads "Words written: now 120. Faded bar is last month (90). Line
// marks your average month (100)."
std::string comparisonCaption(const MonthlyComparisonDatum& d) {
    return d.label + ": now " + comparisonValueText(d, d.current) + ". Faded bar is last month (" +
           comparisonValueText(d, d.lastMonth) + "). Line marks your average month (" +
           comparisonValueText(d, d.average) + ").";
}

RecapPreviewTexts recapPreviewTexts(const RecapCardModel& card) {
    // The order is a ranking: the first three metrics above zero become chips, so moving a row
    // changes which ones the preview shows.
    static constexpr std::pair<const char*, const char*> kMetrics[] = {
        {"Words +", "words_added"},
        {"Checked", "checkboxes_checked"},
        {"Created", "thought_created_count"},
        {"Archived", "thought_archived_count"},
        {"Deleted", "thought_deleted_count"},
        {"Words -", "words_deleted"},
        {"Read", "read_ms"},
    };
    RecapPreviewTexts texts;
    const RecapJson& totals = card.totals();
    std::size_t kept = 0;
    for (const auto& [label, key] : kMetrics) {
        const auto value = recapIntAt(totals, key);
        if (value <= 0) {
            continue;
        }
        // The count goes up for every positive metric, even when no chip is added, because
        // moreMetrics needs the full number. Five positive metrics give three chips and "+2 more
        // metrics in full breakdown".
        if (++kept <= 3) {
            // Wrapped in string_view to compare the characters; == on two plain char pointers
            // would compare addresses.
            const bool duration = std::string_view(key) == "read_ms";
            texts.chips.push_back(std::string(label) + ": " +
                                  (duration ? formatPreviewMinutes(value) : std::to_string(value)));
        }
    }
    texts.moreMetrics = kept > 3 ? kept - 3 : 0;
    // Trimmed first, so an id made only of spaces does not count as a mention.
    if (!trimmedText(card.highlights, "top_thought_sync_id").empty()) {
        texts.mentions.emplace_back("Top thought");
    }
    if (!trimmedText(card.highlights, "top_river_sync_id").empty()) {
        texts.mentions.emplace_back("Top river");
    }
    if (card.periodType == RecapPeriodType::month) {
        const auto it = card.stats.find("weekly_development");
        // An empty array, or one without a single object in it, does not count as a trend.
        if (it != card.stats.end() && it->is_array() &&
            std::any_of(it->begin(), it->end(), [](const RecapJson& w) { return w.is_object(); })) {
            texts.mentions.emplace_back("Weekly trend");
        }
    }
    // Needs both lists empty: a card with no positive metric but a top thought still has something
    // to show.
    if (texts.chips.empty() && texts.mentions.empty()) {
        texts.emptyLine = "No tracked activity in this period.";
    }
    texts.footer = texts.moreMetrics > 0
                       ? "+" + std::to_string(texts.moreMetrics) + " more metrics in full breakdown"
                       : "Click to open full breakdown";
    return texts;
}

}  // namespace kestrova::recaps
