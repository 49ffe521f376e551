// The backfill of missing sync ids, table by table, each table in a transaction of its own.
#include <vector>

#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "db/creation/schema_statements.h"
#include "db/query/session.h"
#include "db/tables/row_import_helpers.h"
#include "features/cloud_sync/services/sync_id_service.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::cloud_sync {
namespace {

using db::ResultRow;
using db::Session;
using db::SqlValue;

// Matches NULL and the empty string only. An id made of spaces counts as present here, while
// kBlank catches it because trim turns it into an empty string.
constexpr std::string_view kMissing = "(sync_id IS NULL OR sync_id = '')";
constexpr std::string_view kBlank = "(sync_id IS NULL OR trim(sync_id) = '')";

// A NULL, a number or a blob reads as an empty string, so the id makers treat it like a blank
// text.
std::string trimmed(const ResultRow& row, std::string_view column) {
    const SqlValue& value = row[column];
    if (const auto* text = std::get_if<std::string>(&value)) {
        return std::string(text::trim(*text));
    }
    return {};
}

// An id column read as an integer: a whole number, a real cut toward zero, a decimal text.
std::optional<std::int64_t> rowIdOf(const SqlValue& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        return *n;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return db::readNullableInt(Json(*d));
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return parseDecimalInt(text::trim(*text));
    }
    return std::nullopt;
}

// Generated tables: new ids with updated_at now (seconds), version + 1 and this device.
template <typename MakeId>
std::vector<std::int64_t> fillTable(Session& session, const SyncIdWriter& writer,
                                    const std::string& table, const std::string& extraColumns,
                                    MakeId makeId) {
    // extraColumns is spliced in directly after the id, so it must be empty or begin with a comma:
    // ", asset_id" gives "SELECT id, asset_id FROM media_assets WHERE ...". It lists the columns
    // makeId reads from the row.
    const auto rows = session.select("SELECT id" + extraColumns + " FROM " + table + " WHERE " +
                                     std::string(kMissing));
    std::vector<std::int64_t> ids;
    if (rows.empty()) {
        return ids;
    }
    // Read once, so all rows filled in this pass carry the same update time.
    const SqlValue now = db::toSqlValue(writer.clock());
    session.transaction([&](Session& s) {
        for (const ResultRow& row : rows) {
            const std::int64_t id = row.read<std::int64_t>("id");
            s.customUpdate("UPDATE " + table +
                               " SET sync_id = ?, updated_at = ?, version = version + 1, "
                               "last_writer_device_id = ? WHERE id = ?",
                           {makeId(row), now, writer.deviceId, id},
                           {{table, db::UpdateKind::update}});
            // Collected for the caller: the ids of the folders filled here decide which notes are
            // touched afterwards.
            ids.push_back(id);
        }
    });
    return ids;
}

// Raw tables: updated_at in epoch milliseconds; rows matched by `key` (id or rowid).
template <typename MakeId>
void fillRawTable(Session& session, const SyncIdWriter& writer, const std::string& table,
                  const std::string& key, const std::string& extraColumns, MakeId makeId) {
    // The alias lets the loop read the key under one name, whether it is id or rowid.
    const auto rows = session.select("SELECT " + key + " AS row_key, sync_id" + extraColumns +
                                     " FROM " + table + " WHERE " + std::string(kBlank));
    if (rows.empty()) {
        return;
    }
    const std::int64_t now = writer.clock().epochMillis();
    session.transaction([&](Session& s) {
        for (const ResultRow& row : rows) {
            const auto id = rowIdOf(row["row_key"]);
            // A key that cannot be read as an integer leaves its row without a sync id, since the
            // update addresses the row by that integer.
            if (!id || !trimmed(row, "sync_id").empty()) {
                continue;
            }
            // A NULL version counts as 1 and becomes 2; without COALESCE it would stay NULL,
            // because NULL + 1 is NULL in SQL.
            s.customUpdate("UPDATE " + table +
                               " SET sync_id = ?, updated_at = ?, version = COALESCE(version, 1) + "
                               "1, last_writer_device_id = ? WHERE " +
                               key + " = ?",
                           {makeId(row), now, writer.deviceId, *id},
                           {{table, db::UpdateKind::update}});
        }
    });
}

// Each use wraps the fill of one table, so a failure skips that table alone. An exception not
// derived from std::exception still leaves the backfill.
template <typename F>
void ignoringFailure(F&& step) {
    try {
        step();
    } catch (const std::exception&) {
        // These tables may be missing on an old file; the backfill goes on without them.
    }
}

}  // namespace

// Equal parts give equal ids, with no random share. For example " 2024-05-01 ", "n1" and "d1" give
// "recap-metric:2024-05-01:n1:d1". A blank part yields none, as rows that lack the same part could
// otherwise end up under one id.
std::optional<std::string> recapMetricSyncId(std::string_view dayKey, std::string_view noteSyncId,
                                             std::string_view deviceId) {
    const auto day = text::trim(dayKey);
    const auto note = text::trim(noteSyncId);
    const auto device = text::trim(deviceId);
    if (day.empty() || note.empty() || device.empty()) {
        return std::nullopt;
    }
    return "recap-metric:" + std::string(day) + ":" + std::string(note) + ":" + std::string(device);
}

std::optional<std::string> recapCardSyncId(std::string_view periodType,
                                           std::string_view periodStartDay) {
    // Lower-casing makes " Week " and "week" with the day "2024-05-06" give the same
    // "recap-card:week:2024-05-06". The day is only checked for being non-blank, not for its
    // format.
    const std::string type = text::toLower(text::trim(periodType));
    const auto day = text::trim(periodStartDay);
    if ((type != "day" && type != "week" && type != "month" && type != "year") || day.empty()) {
        return std::nullopt;
    }
    return "recap-card:" + type + ":" + std::string(day);
}

// Joins one EXISTS per table with OR, so the answer is a single row holding 0 or 1, and no table
// needs counting. A listed table has to exist, because a missing one fails the whole statement;
// the tables whose fill may fail quietly in backfillSyncIds are not in the list.
bool hasRowsWithoutSyncId(Session& session) {
    static const std::vector<std::string> tables = {
        "thoughts",           "rivers",       "user_settings", "ai_chats", "ai_chat_messages",
        "thought_activities", "media_assets", "custom_themes"};
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < tables.size(); ++i) {
        sql += (i ? " OR " : "") + std::string("EXISTS (SELECT 1 FROM ") + tables[i] + " WHERE " +
               std::string(kMissing) + ")";
    }
    const auto rows = session.select(sql + " AS missing");
    return !rows.empty() && rows.front().read<std::int64_t>("missing") != 0;
}

// Each fill selects only rows that still lack an id, so a repeated run passes over those that
// already have one. Outside the ignoringFailure steps an exception ends the run, and the tables
// committed before it keep their new ids.
void backfillSyncIds(Session& session, const SyncIdWriter& writer) {
    const auto uuid = [&](const ResultRow&) { return writer.newUuid(); };
    fillTable(session, writer, "thoughts", "", uuid);
    const std::vector<std::int64_t> folders = fillTable(session, writer, "rivers", "", uuid);
    if (!folders.empty()) {
        // The notes of a folder that just got its id name it by that id from now on.
        const SqlValue now = db::toSqlValue(writer.clock());
        // A note that also got its own id above is raised twice in one run: version 3 becomes 4 in
        // its fill and 5 here. Notes in other folders or in none stay untouched.
        session.transaction([&](Session& s) {
            for (const std::int64_t folder : folders) {
                s.customUpdate(
                    "UPDATE thoughts SET updated_at = ?, version = version + 1, "
                    "last_writer_device_id = ? WHERE river_id = ?",
                    {now, writer.deviceId, folder}, {{"thoughts", db::UpdateKind::update}});
            }
        });
    }
    // A fixed id instead of a UUID gives the settings row the same sync id on every device.
    fillTable(session, writer, "user_settings", "",
              [](const ResultRow&) { return std::string(kSingletonRowId); });
    fillTable(session, writer, "ai_chats", "", uuid);
    fillTable(session, writer, "ai_chat_messages", "", uuid);
    fillTable(session, writer, "thought_activities", "", uuid);
    fillTable(session, writer, "media_assets", ", asset_id", [&](const ResultRow& row) {
        const std::string asset = trimmed(row, "asset_id");
        // The asset's own id serves as its sync id; a new UUID is drawn only when that is blank.
        return asset.empty() ? writer.newUuid() : asset;
    });
    ignoringFailure([&] {
        fillRawTable(session, writer, "notification_preferences", "id", "",
                     [](const ResultRow&) { return std::string(kSingletonRowId); });
    });
    // Not wrapped like its neighbours, so an exception here stops the backfill before the recap
    // tables.
    fillRawTable(session, writer, "custom_themes", "id", "", uuid);
    // These statements run ahead of the two recap fills and outside ignoringFailure, so an
    // exception from one ends the backfill.
    for (const std::string& statement : db::recapTableStatements()) {
        session.execute(statement);
    }
    ignoringFailure([&] {
        fillRawTable(session, writer, "recap_daily_thought_metrics", "rowid",
                     ", day_key, thought_sync_id, device_id", [&](const ResultRow& row) {
                         // The argument of value_or is evaluated even when the recap id exists, so
                         // the UUID source is called for every row here, and in the card fill
                         // below too.
                         return recapMetricSyncId(trimmed(row, "day_key"),
                                                  trimmed(row, "thought_sync_id"),
                                                  trimmed(row, "device_id"))
                             .value_or(writer.newUuid());
                     });
    });
    ignoringFailure([&] {
        fillRawTable(session, writer, "recap_cards", "rowid", ", period_type, period_start_day",
                     [&](const ResultRow& row) {
                         return recapCardSyncId(trimmed(row, "period_type"),
                                                trimmed(row, "period_start_day"))
                             .value_or(writer.newUuid());
                     });
    });
}

}  // namespace kestrova::cloud_sync
