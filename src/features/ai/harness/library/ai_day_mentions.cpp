/*
 * Finds calendar days in text by running four regular expressions over a lower-cased copy and
 * passing each match through one check that drops impossible days and repeats. The month table
 * feeds both the patterns and the lookup from name to number, so a name added there is recognised
 * in both. Results are grouped by pattern, not by place in the text. The calendar-day arithmetic
 * at the end goes through UTC dates.
 */
#include "features/ai/harness/library/ai_day_mentions.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "features/ai/harness/library/ai_note_lines.h"

namespace kestrova::ai {

namespace {

const std::vector<std::pair<std::string, int>>& monthTable() {
    static const std::vector<std::pair<std::string, int>> table = {
        {"january", 1},   {"januar", 1},    {"jan", 1},  {"february", 2},  {"februar", 2},
        {"feb", 2},       {"march", 3},     {"mars", 3}, {"mar", 3},       {"april", 4},
        {"apr", 4},       {"may", 5},       {"mai", 5},  {"june", 6},      {"juni", 6},
        {"jun", 6},       {"july", 7},      {"juli", 7}, {"jul", 7},       {"august", 8},
        {"aug", 8},       {"september", 9}, {"sept", 9}, {"sep", 9},       {"october", 10},
        {"oktober", 10},  {"oct", 10},      {"okt", 10}, {"november", 11}, {"nov", 11},
        {"december", 12}, {"desember", 12}, {"dec", 12}, {"des", 12}};
    return table;
}

// Returns 0 for an unknown name, which add() then rejects as a month out of range.
int monthOf(std::string_view name) {
    for (const auto& [n, m] : monthTable()) {
        if (n == name)
            return m;
    }
    return 0;
}

const std::string& monthAlternation() {
    static const std::string alternation = [] {
        auto names = monthTable();
        // Longer names come first, so "januar" is tried before "jan". The sort works on a copy and
        // leaves the shared table as it is.
        std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
            return a.first.size() > b.first.size();
        });
        std::string out;
        for (const auto& [n, _] : names)
            out += (out.empty() ? "" : "|") + n;
        return out;
    }();
    return alternation;
}

// Letters and digits of any script must not touch a match; digits themselves are ASCII.
constexpr std::string_view kBefore = "(?<![\\p{L}\\p{N}])";
// Together these keep a match from starting or ending inside a longer word or number:
// "12025-03-05" holds no ISO date.
constexpr std::string_view kAfter = "(?![\\p{L}\\p{N}])";

text::Regex unicode(const std::string& pattern) {
    return text::Regex(pattern);
}

const text::Regex& isoPattern() {
    static const auto re = unicode(std::string(kBefore) + "([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})" +
                                   std::string(kAfter));
    return re;
}
// Accepts "5 march", "5. mars" and "5th of march 2024". The year is optional and guarded by
// itself, so "5 march 20245" still gives 5 March, without a year.
const text::Regex& dayMonthNamePattern() {
    static const auto re =
        unicode(std::string(kBefore) + "([0-9]{1,2})(?:st|nd|rd|th)?" + "\\.?\\s*(?:of\\s+)?(" +
                monthAlternation() + ")" + std::string(kAfter) + "\\.?(?:,?\\s+([0-9]{4})" +
                std::string(kAfter) + ")?");
    return re;
}
// The guard directly after the day keeps "march 2024" from being read as 20 March: the digits "20"
// are followed by another digit, so the match fails.
const text::Regex& monthNameDayPattern() {
    static const auto re = unicode(std::string(kBefore) + "(" + monthAlternation() +
                                   ")\\.?\\s+([0-9]{1,2})(?:st|nd|rd|th)?" + std::string(kAfter) +
                                   "(?:,?\\s+([0-9]{4})" + std::string(kAfter) + ")?");
    return re;
}
const text::Regex& numericPattern() {
    static const auto re =
        unicode(std::string(kBefore) + "([0-9]{1,2})[./]([0-9]{1,2})(?:[./]([0-9]{4}|[0-9]{2}))?" +
                std::string(kAfter));
    return re;
}

// Has no check for non-digits or overflow; the patterns hand it at most four ASCII digits.
int number(std::string_view digits) {
    int v = 0;
    for (const char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

// Indexed by month - 1. February has 29, so a yearless 29 February is kept and 30 February is
// dropped.
constexpr std::array<int, 12> kLongestDay = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

void add(std::vector<AiDayMention>& out, int month, int day, std::optional<int> year) {
    if (month < 1 || month > 12 || day < 1 ||
        day > kLongestDay[static_cast<std::size_t>(month - 1)])
        return;
    // Equality includes the year, so "5 march" and "5 march 2024" stay two mentions, while the
    // same day written in two forms with the same year is stored once.
    const AiDayMention m{month, day, year};
    if (std::find(out.begin(), out.end(), m) == out.end())
        out.push_back(m);
}

// Two-digit years belong to this century: "24" gives 2024, and "2024" stays as it is. An empty
// group means that no year was written.
std::optional<int> shortYear(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    const int y = number(digits);
    return y <= 99 ? y + 2000 : y;
}

}  // namespace

bool AiDayMention::sameDay(const AiDayMention& other) const {
    return month == other.month && day == other.day &&
           (!year || !other.year || *year == *other.year);
}

std::vector<AiDayMention> AiDayMentions::find(std::string_view input, bool yearlessNumbers) {
    // The month table and the ordinal endings are lower case, so "March" and "5TH" match through
    // this copy.
    const std::string lower = text::toLower(input);
    std::vector<AiDayMention> out;
    for (const auto& m : isoPattern().findAll(lower))
        add(out, number(m.group(2)), number(m.group(3)), number(m.group(1)));
    for (const auto& m : dayMonthNamePattern().findAll(lower))
        add(out, monthOf(m.group(2)), number(m.group(1)), shortYear(m.group(3)));
    for (const auto& m : monthNameDayPattern().findAll(lower))
        add(out, monthOf(m.group(1)), number(m.group(2)), shortYear(m.group(3)));
    for (const auto& m : numericPattern().findAll(lower)) {
        // Without a year "3.5" may just as well be a decimal or a version, so such a pair counts
        // only when the caller asks for it.
        if (!m.matched(3) && !yearlessNumbers)
            continue;
        // Numeric dates put the day first: "5.3.24" is day 5, month 3, 2024. "3/14" would need a
        // month 14, so add() drops it.
        add(out, number(m.group(2)), number(m.group(1)), shortYear(m.group(3)));
    }
    return out;
}

AiCalendarDay AiCalendarDay::plusDays(int days) const {
    // The sum may lie outside the month, such as 30 + 3 = 33. The date is read back from the
    // DateTime, so this relies on utcFrom carrying the excess into the next month.
    const auto t = DateTime::utcFrom(year, month, day + days);
    return {t.year(), t.month(), t.day()};
}

int AiCalendarDay::weekday() const {
    return DateTime::utcFrom(year, month, day).weekday();
}

}  // namespace kestrova::ai
