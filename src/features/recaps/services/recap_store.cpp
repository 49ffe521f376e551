#include "features/recaps/services/recap_store.h"

#include <map>

namespace kestrova::recaps::store {

namespace {

const std::string& counterColumns() {
    static const std::string columns = [] {
        std::string text;
        for (const std::string_view key : kRecapCounterKeys) {
            text += (text.empty() ? "" : ", ") + std::string(key);
        }
        return text;
    }();
    return columns;
}

const std::string& upsertMetricSql() {
    static const std::string sql = [] {
        std::string placeholders;
        std::string additions;
        for (const std::string_view key : kRecapCounterKeys) {
            placeholders += ", ?";
            additions += std::string(key) + " = " + std::string(key) + " + excluded." +
                         std::string(key) + ", ";
        }
        // One statement, so concurrent reports of a day add up instead of overwriting each
        // other, and two first reports never both try to insert.
        return "INSERT INTO recap_daily_thought_metrics (sync_id, day_key, device_id, "
               "thought_sync_id, river_sync_id, " +
               counterColumns() +
               ", tz_offset_minutes, updated_at, deleted, version, last_writer_device_id) "
               "VALUES (?, ?, ?, ?, ?" +
               placeholders +
               ", ?, ?, 0, 1, ?) ON CONFLICT(day_key, thought_sync_id, device_id) DO UPDATE SET "
               "river_sync_id = excluded.river_sync_id, " +
               additions +
               "tz_offset_minutes = excluded.tz_offset_minutes, updated_at = excluded.updated_at, "
               "deleted = 0, version = version + 1, "
               "last_writer_device_id = excluded.last_writer_device_id";
    }();
    return sql;
}

const std::string& sumColumns() {
    static const std::string columns = [] {
        std::string text;
        for (const std::string_view key : kRecapCounterKeys) {
            text += (text.empty() ? "" : ", ") + std::string("COALESCE(SUM(") + std::string(key) +
                    "), 0) AS " + std::string(key);
        }
        return text;
    }();
    return columns;
}

constexpr std::string_view kLiveRange =
    " FROM recap_daily_thought_metrics WHERE deleted = 0 AND day_key >= ? AND day_key <= ?";

RecapCounters countersOf(const db::ResultRow& row) {
    RecapCounters counters;
    for (std::size_t i = 0; i < kRecapCounterKeys.size(); ++i) {
        counters.values[i] = sqlInt(row.find(kRecapCounterKeys[i]));
    }
    return counters;
}

std::vector<db::SqlValue> rangeArgs(std::string_view start, std::string_view end) {
    return {std::string(start), std::string(end)};
}

// Ranked groups by read time, then opens, then edits; the key breaks full ties so a card
// computed twice names the same leader.
std::vector<db::ResultRow> ranked(db::Session& s, std::string_view column, std::string_view start,
                                  std::string_view end, bool foldersOnly, int limit) {
    const std::string c(column);
    std::string sql = "SELECT " + c +
                      " AS key, COALESCE(SUM(read_ms), 0) AS read_ms, COALESCE(SUM(open_count), 0) "
                      "AS open_count, COALESCE(SUM(edit_count), 0) AS edit_count" +
                      std::string(kLiveRange);
    if (foldersOnly) {
        sql += " AND " + c + " IS NOT NULL AND " + c + " <> ''";
    }
    sql += " GROUP BY " + c +
           " ORDER BY read_ms DESC, open_count DESC, edit_count DESC, key ASC LIMIT ?";
    auto args = rangeArgs(start, end);
    args.emplace_back(std::int64_t{limit});
    return s.select(sql, args);
}

std::optional<std::string> textAt(const db::ResultRow& row, std::string_view label) {
    const auto* value = row.find(label);
    const auto* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

std::int64_t averaged(std::int64_t sum, std::int64_t days) {
    return days > 0 ? roundHalfAwayFromZero(static_cast<double>(sum) / static_cast<double>(days))
                    : 0;
}

}  // namespace

void upsertDailyMetric(db::Session& s, const MetricWrite& write) {
    if (write.deltas.allZero()) {
        return;
    }
    std::vector<db::SqlValue> args;
    args.reserve(20);
    args.emplace_back("recap-metric:" + write.dayKey + ":" + write.thoughtSyncId + ":" +
                      write.deviceId);
    args.emplace_back(write.dayKey);
    args.emplace_back(write.deviceId);
    args.emplace_back(write.thoughtSyncId);
    args.emplace_back(write.riverSyncId ? db::SqlValue(*write.riverSyncId) : db::SqlValue(nullptr));
    for (const std::int64_t delta : write.deltas.values) {
        args.emplace_back(delta);
    }
    args.emplace_back(std::int64_t{write.tzOffsetMinutes});
    args.emplace_back(write.writeTimeMs);
    args.emplace_back(write.deviceId);
    s.customInsert(upsertMetricSql(), args, {{std::string(kMetricsTable)}});
}

RecapCounters totals(db::Session& s, std::string_view start, std::string_view end) {
    const auto rows =
        s.select("SELECT " + sumColumns() + std::string(kLiveRange), rangeArgs(start, end));
    return rows.empty() ? RecapCounters{} : countersOf(rows.front());
}

std::vector<std::pair<std::string, RecapCounters>> totalsByDay(db::Session& s,
                                                               std::string_view start,
                                                               std::string_view end) {
    std::vector<std::pair<std::string, RecapCounters>> days;
    s.selectEach("SELECT day_key, " + sumColumns() + std::string(kLiveRange) +
                     " GROUP BY day_key ORDER BY day_key",
                 rangeArgs(start, end), [&](const db::ResultRow& row) {
                     days.emplace_back(textAt(row, "day_key").value_or(""), countersOf(row));
                 });
    return days;
}

RecapTopThought topThought(db::Session& s, std::string_view start, std::string_view end) {
    const auto rows = ranked(s, "thought_sync_id", start, end, false, 1);
    if (rows.empty()) {
        return {};
    }
    return {sqlInt(rows.front().find("read_ms")), textAt(rows.front(), "key")};
}

RecapTopRiver topRiver(db::Session& s, std::string_view start, std::string_view end) {
    const auto rows = ranked(s, "river_sync_id", start, end, true, 1);
    if (rows.empty()) {
        return {};
    }
    return {sqlInt(rows.front().find("read_ms")), textAt(rows.front(), "key")};
}

std::vector<RecapRiverRaceEntry> riverRace(db::Session& s, std::string_view start,
                                           std::string_view end) {
    std::vector<RecapRiverRaceEntry> race;
    for (const db::ResultRow& row : ranked(s, "river_sync_id", start, end, true, 2)) {
        RecapRiverRaceEntry entry{sqlInt(row.find("edit_count")), sqlInt(row.find("open_count")),
                                  sqlInt(row.find("read_ms")), textAt(row, "key").value_or("")};
        if (!entry.riverSyncId.empty()) {
            race.push_back(std::move(entry));
        }
    }
    return race;
}

RecapDailyAverages dailyAverages(db::Session& s, std::string_view start, std::string_view end) {
    const auto rows = s.select(
        "SELECT COUNT(*) AS days, COALESCE(SUM(w_add), 0) AS w_add, COALESCE(SUM(w_del), 0) AS "
        "w_del, COALESCE(SUM(checked), 0) AS checked, COALESCE(SUM(created), 0) AS created FROM "
        "(SELECT SUM(words_added) AS w_add, SUM(words_deleted) AS w_del, SUM(checkboxes_checked) "
        "AS checked, SUM(thought_created_count) AS created" +
            std::string(kLiveRange) + " GROUP BY day_key)",
        rangeArgs(start, end));
    if (rows.empty()) {
        return {};
    }
    const db::ResultRow& row = rows.front();
    const std::int64_t days = sqlInt(row.find("days"));
    return {averaged(sqlInt(row.find("w_add")), days), averaged(sqlInt(row.find("w_del")), days),
            averaged(sqlInt(row.find("checked")), days),
            averaged(sqlInt(row.find("created")), days)};
}

std::vector<RecapWeekBucket> weeklyDevelopment(db::Session& s, std::string_view start,
                                               std::string_view end) {
    const auto first = parseDayKey(start);
    const auto last = parseDayKey(end);
    if (!first || !last || *first > *last) {
        return {};
    }
    std::map<std::string, RecapCounters> byDay;
    for (auto& [key, counters] : totalsByDay(s, start, end)) {
        byDay.emplace(std::move(key), counters);
    }
    std::map<std::string, RecapWeekBucket> buckets;
    for (CivilDay day = *first; day <= *last; day = day.addDays(1)) {
        const CivilDay monday = day.mondayOnOrBefore();
        const std::string weekKey = recapDayKey(monday);
        auto [it, created] = buckets.try_emplace(weekKey);
        if (created) {
            it->second.weekStartDay = weekKey;
            it->second.weekEndDay = recapDayKey(std::min(monday.addDays(6), *last));
        }
        if (const auto found = byDay.find(recapDayKey(day)); found != byDay.end()) {
            it->second.wordsAdded += found->second[RecapCounter::wordsAdded];
            it->second.thoughtsCreated += found->second[RecapCounter::thoughtCreatedCount];
        }
    }
    std::vector<RecapWeekBucket> weeks;
    for (auto& [key, bucket] : buckets) {
        weeks.push_back(std::move(bucket));
    }
    return weeks;
}

std::vector<RecapDayLifecyclePoint> dayLifecycleSeries(db::Session& s, std::string_view start,
                                                       std::string_view end) {
    const auto first = parseDayKey(start);
    const auto last = parseDayKey(end);
    if (!first || !last || *first > *last) {
        return {};
    }
    std::map<std::string, RecapCounters> byDay;
    for (auto& [key, counters] : totalsByDay(s, start, end)) {
        byDay.emplace(std::move(key), counters);
    }
    std::vector<RecapDayLifecyclePoint> points;
    for (CivilDay day = *first; day <= *last; day = day.addDays(1)) {
        RecapDayLifecyclePoint point{recapDayKey(day)};
        if (const auto found = byDay.find(point.dayKey); found != byDay.end()) {
            point.created = found->second[RecapCounter::thoughtCreatedCount];
            point.archived = found->second[RecapCounter::thoughtArchivedCount];
            point.deleted = found->second[RecapCounter::thoughtDeletedCount];
        }
        points.push_back(std::move(point));
    }
    return points;
}

std::vector<RecapDayWordPoint> wordSeriesBetween(db::Session& s, const CivilDay& start,
                                                 const CivilDay& end) {
    std::map<std::string, std::int64_t> byDay;
    s.selectEach("SELECT day_key, COALESCE(SUM(words_added), 0) AS words" +
                     std::string(kLiveRange) + " GROUP BY day_key",
                 rangeArgs(recapDayKey(start), recapDayKey(end)), [&](const db::ResultRow& row) {
                     byDay[textAt(row, "day_key").value_or("")] = sqlInt(row.find("words"));
                 });
    std::vector<RecapDayWordPoint> points;
    for (CivilDay day = start; day <= end; day = day.addDays(1)) {
        const std::string key = recapDayKey(day);
        const auto found = byDay.find(key);
        points.push_back({key, found == byDay.end() ? 0 : found->second});
    }
    return points;
}

}  // namespace kestrova::recaps::store
