/*
 * Finds the smallest and largest day keys among the undeleted metrics rows and parses both into
 * local dates, giving no range if either is missing or malformed.
 */
#include "notes/services/recap_day_range.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace kestrova::notes {

std::optional<DateTime> parseRecapDayKey(std::string_view key) {
    std::vector<int> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = key.find('-', start);
        const std::string_view part =
            key.substr(start, end == std::string_view::npos ? end : end - start);
        int value = 0;
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The whole part must be digits: "9x" stops before its end, "2024--05" has an empty part,
        // and a number too big for int sets ec.
        if (part.empty() || ec != std::errc() || ptr != part.data() + part.size()) {
            return std::nullopt;
        }
        parts.push_back(value);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (parts.size() != 3) {
        return std::nullopt;
    }
    return DateTime::localFrom(parts[0], parts[1], parts[2]);
}

Task<std::optional<RecapDayRange>> recapDayRange(db::AppDatabase& database) {
    auto reading = database.customSelect(
        "SELECT\nMIN(day_key) AS min_day_key,\nMAX(day_key) AS max_day_key\n"
        "FROM recap_daily_thought_metrics\nWHERE deleted = 0");
    const std::vector<db::ResultRow> rows = co_await std::move(reading);
    if (rows.empty()) {
        co_return std::nullopt;
    }
    // MIN and MAX without GROUP BY return one row even when nothing matches, with NULL in both
    // columns, so an empty table is caught here.
    const std::string minKey = rows.front().readNullable<std::string>("min_day_key").value_or("");
    const std::string maxKey = rows.front().readNullable<std::string>("max_day_key").value_or("");
    if (minKey.empty() || maxKey.empty()) {
        co_return std::nullopt;
    }
    const auto first = parseRecapDayKey(minKey);
    const auto last = parseRecapDayKey(maxKey);
    if (!first || !last) {
        co_return std::nullopt;
    }
    // Keys compared as text can come out reversed when unpadded: "2024-10-1" sorts before
    // "2024-9-1". Ordering the parsed dates keeps start from falling after end.
    co_return RecapDayRange{std::min(*first, *last), std::max(*first, *last)};
}

}  // namespace kestrova::notes
