// Recap metrics and cards: raw-SQL tables with natural keys (day, note and device; period type
// and start day). A local row found by its natural key takes the incoming sync id, so every
// device ends up with the same id for the same row.
#include <array>

#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "features/cloud_sync/import/import_pass.h"
#include "features/cloud_sync/import/import_values.h"
#include "features/cloud_sync/import/sync_merge_rule.h"

namespace kestrova::cloud_sync {
namespace {

using db::toSqlValue;

std::string trimmedText(const Json& data, std::string_view key) {
    return std::string(text::jsTrim(readText(data, key).value_or("")));
}

std::string lowerTrimmed(const Json& data, std::string_view key) {
    return text::toLower(trimmedText(data, key));
}

constexpr std::array<std::pair<const char*, const char*>, 12> kMetricCounters = {{
    {"wordsAdded", "words_added"},
    {"wordsDeleted", "words_deleted"},
    {"checkboxesChecked", "checkboxes_checked"},
    {"checkboxesUnchecked", "checkboxes_unchecked"},
    {"readMs", "read_ms"},
    {"openCount", "open_count"},
    {"editCount", "edit_count"},
    {"thoughtCreatedCount", "thought_created_count"},
    {"thoughtDeletedCount", "thought_deleted_count"},
    {"thoughtArchivedCount", "thought_archived_count"},
    {"thoughtUnarchivedCount", "thought_unarchived_count"},
    {"tzOffsetMinutes", "tz_offset_minutes"},
}};

}  // namespace

void ImportPass::importRecapDailyMetric(const SyncRow& row) {
    const RowBasics basics = rowBasics(row);
    const std::string dayKey = trimmedText(row.data, "dayKey");
    const std::string deviceId = trimmedText(row.data, "deviceId");
    const std::string noteSyncId = trimmedText(row.data, "thoughtSyncId");
    const std::string riverSyncId = trimmedText(row.data, "riverSyncId");
    if (dayKey.empty() || deviceId.empty() || noteSyncId.empty()) {
        return;
    }
    const std::string select =
        "SELECT sync_id, version, updated_at, last_writer_device_id FROM "
        "recap_daily_thought_metrics WHERE ";
    auto local = session_.select(select + "sync_id = ? LIMIT 1", {row.rowId});
    if (local.empty()) {
        local = session_.select(
            select + "day_key = ? AND thought_sync_id = ? AND device_id = ? LIMIT 1",
            {dayKey, noteSyncId, deviceId});
    }
    std::vector<std::string> columns = {"day_key", "device_id", "thought_sync_id", "river_sync_id"};
    std::vector<db::SqlValue> values = {
        dayKey, deviceId, noteSyncId,
        riverSyncId.empty() ? db::SqlValue(nullptr) : db::SqlValue(riverSyncId)};
    for (const auto& [key, column] : kMetricCounters) {
        columns.emplace_back(column);
        values.emplace_back(intOrDefault(dataValue(row.data, key), 0));
    }
    for (const char* column :
         {"updated_at", "deleted", "version", "last_writer_device_id", "sync_id"}) {
        columns.emplace_back(column);
    }
    values.insert(values.end(), {basics.updatedMillis, std::int64_t{row.deleted ? 1 : 0},
                                 basics.version, toSqlValue(basics.writer), row.rowId});
    const std::vector<db::TableUpdate> announce = {
        {"recap_daily_thought_metrics", db::UpdateKind::update}};
    if (local.empty()) {
        std::string sql = "INSERT INTO recap_daily_thought_metrics (";
        std::string marks;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            sql += (i ? ", " : "") + columns[i];
            marks += i ? ", ?" : "?";
        }
        session_.customInsert(sql + ") VALUES (" + marks + ")", values, announce);
        return;
    }
    if (!shouldApplyOverRawRow(row, local.front(), basics.writer, basics.version,
                               options_.forcedRowKeys)) {
        return;
    }
    std::string sql = "UPDATE recap_daily_thought_metrics SET ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + columns[i] + " = ?";
    }
    const db::SqlValue* localSyncId = local.front().find("sync_id");
    values.push_back(localSyncId && !db::isSqlNull(*localSyncId) ? *localSyncId
                                                                 : db::SqlValue(row.rowId));
    session_.customUpdate(sql + " WHERE sync_id = ?", values, announce);
}

void ImportPass::importRecapCard(const SyncRow& row) {
    const RowBasics basics = rowBasics(row);
    const std::string type = lowerTrimmed(row.data, "periodType");
    const std::string startDay = trimmedText(row.data, "periodStartDay");
    const std::string endDay = trimmedText(row.data, "periodEndDay");
    if ((type != "day" && type != "week" && type != "month" && type != "year") ||
        startDay.empty() || endDay.empty()) {
        return;
    }
    std::string quality = lowerTrimmed(row.data, "quality");
    if (quality != "full" && quality != "partial") {
        quality = "full";
    }
    std::string sourceMode = lowerTrimmed(row.data, "sourceMode");
    if (sourceMode != "exact" && sourceMode != "hybrid_backfill") {
        sourceMode = "exact";
    }
    const std::string stats = jsonTextOrEmptyObject(dataValue(row.data, "statsJson"));
    const std::string highlights = jsonTextOrEmptyObject(dataValue(row.data, "highlightsJson"));
    const std::int64_t generatedAt =
        intOrDefault(dataValue(row.data, "generatedAtEpoch"), basics.updatedMillis);
    std::optional<std::int64_t> viewedAt = epochMillisOrNull(dataValue(row.data, "viewedAtEpoch"));

    const std::string select =
        "SELECT sync_id, viewed_at, version, updated_at, last_writer_device_id FROM recap_cards "
        "WHERE ";
    auto local = session_.select(select + "sync_id = ? LIMIT 1", {row.rowId});
    if (local.empty()) {
        local = session_.select(select + "period_type = ? AND period_start_day = ? LIMIT 1",
                                {type, startDay});
    }
    const std::vector<db::TableUpdate> announce = {{"recap_cards", db::UpdateKind::update}};
    if (!local.empty()) {
        if (!shouldApplyOverRawRow(row, local.front(), basics.writer, basics.version,
                                   options_.forcedRowKeys)) {
            return;
        }
        // A card seen on any device counts as seen: the earliest view stays.
        const db::SqlValue& stored = local.front()["viewed_at"];
        if (!db::isSqlNull(stored)) {
            const std::int64_t localViewed = intOrDefault(stored, 0);
            viewedAt = viewedAt ? std::min(*viewedAt, localViewed) : localViewed;
        }
    }
    std::vector<db::SqlValue> values = {type,
                                        startDay,
                                        endDay,
                                        stats,
                                        highlights,
                                        quality,
                                        sourceMode,
                                        generatedAt,
                                        toSqlValue(viewedAt),
                                        basics.updatedMillis,
                                        std::int64_t{row.deleted ? 1 : 0},
                                        basics.version,
                                        toSqlValue(basics.writer),
                                        row.rowId};
    if (local.empty()) {
        session_.customInsert(
            "INSERT INTO recap_cards (period_type, period_start_day, period_end_day, stats_json, "
            "highlights_json, quality, source_mode, generated_at, viewed_at, updated_at, deleted, "
            "version, last_writer_device_id, sync_id) VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            values, announce);
        return;
    }
    const db::SqlValue* localSyncId = local.front().find("sync_id");
    values.push_back(localSyncId && !db::isSqlNull(*localSyncId) ? *localSyncId
                                                                 : db::SqlValue(row.rowId));
    session_.customUpdate(
        "UPDATE recap_cards SET period_type = ?, period_start_day = ?, period_end_day = ?, "
        "stats_json = ?, highlights_json = ?, quality = ?, source_mode = ?, generated_at = ?, "
        "viewed_at = ?, updated_at = ?, deleted = ?, version = ?, last_writer_device_id = ?, "
        "sync_id = ? WHERE sync_id = ?",
        values, announce);
}

}  // namespace kestrova::cloud_sync
