/*
 * Loads what a card shows: the reference is trimmed, turned into a statement, run, and its row
 * converted to plain data with fallbacks for missing columns. The provider wraps that load,
 * watching the database and the sensitive access, and ties a keep-alive timer to its own disposal.
 */
#include "features/hover_peek/services/thought_peek.h"

#include <chrono>
#include <memory>

#include "core/async/timer.h"
#include "core/text/whitespace.h"
#include "db/database_provider.h"
#include "features/hover_peek/logic/peek_rules.h"
#include "notes/sensitive/sensitive_providers.h"
#include "notes/sensitive/sensitive_scope.h"

namespace kestrova::peek {

PeekQuery peekQueryFor(const std::string& reference, const sensitive::SensitiveAccess& access) {
    // The folder's deleted test stands in the join, not in WHERE: a note without a folder, or with
    // a deleted one, still gives a row, with null folder columns.
    std::string sql =
        "SELECT t.id AS id, t.title AS title, t.preview AS preview, "
        "t.body_plaintext AS body_plaintext, t.updated_at AS updated_at, r.name AS river_name, "
        "r.color_value AS river_color FROM thoughts t "
        "LEFT JOIN rivers r ON r.id = t.river_id AND r.deleted = 0 WHERE +t.deleted = 0 AND ";
    // The statement so far ends in AND, so the unrestricted case needs a condition that is true.
    sql += access.isHidden()
               ? "t.is_sensitive = 0 AND " + sensitive::nonSensitiveRiverSql("t.river_id")
               : std::string("1 = 1");
    PeekQuery query;
    // Both forms reach the row through an index (the row id, the sync id's index) where
    // comparing the id's text would read every note; the unary + keeps the planner off the
    // index over `deleted`, which nearly every note matches.
    if (const auto id = decimalThoughtId(reference)) {
        // An OR of the two would pass over the partial sync-id index and read every note.
        sql +=
            " AND t.id IN (SELECT ? UNION ALL SELECT s.id FROM thoughts s WHERE s.sync_id = ?) "
            "LIMIT 1";
        // The order follows the placeholders: the number for the row id, then the same reference
        // as text, because a sync id may consist of digits too.
        query.args = {db::toSqlValue(*id), db::toSqlValue(reference)};
    } else {
        sql += " AND t.sync_id = ? LIMIT 1";
        query.args = {db::toSqlValue(reference)};
    }
    query.sql = std::move(sql);
    return query;
}

// `reference` and `access` are taken by value so that they live in the coroutine's frame;
// `database` is a reference and must outlive the load.
Task<std::optional<ThoughtPeekData>> loadThoughtPeek(db::AppDatabase& database,
                                                     std::string reference,
                                                     sensitive::SensitiveAccess access) {
    const std::string trimmed(text::trim(reference));
    if (trimmed.empty()) {
        co_return std::nullopt;
    }
    PeekQuery query = peekQueryFor(trimmed, access);
    auto selecting = database.customSelect(std::move(query.sql), std::move(query.args));
    const auto rows = co_await std::move(selecting);
    if (rows.empty()) {
        co_return std::nullopt;
    }
    const db::ResultRow& row = rows.front();
    ThoughtPeekData data;
    data.id = row.read<std::int64_t>("id");
    data.title = std::string(text::trim(row.readNullable<std::string>("title").value_or("")));
    if (data.title.empty()) {
        data.title = "Untitled";
    }
    data.preview = peekPreviewText(row.readNullable<std::string>("body_plaintext").value_or(""),
                                   row.readNullable<std::string>("preview").value_or(""));
    data.riverName = row.readNullable<std::string>("river_name");
    if (const auto color = row.readNullable<std::int64_t>("river_color")) {
        // The mask keeps the low 32 bits, so a colour stored as a negative number works too:
        // -16777216 becomes 0xFF000000.
        data.riverColor =
            static_cast<design::Argb>(static_cast<std::uint64_t>(*color) & 0xFFFFFFFFu);
    }
    data.updatedAt = row.readNullable<DateTime>("updated_at");
    co_return data;
}

namespace {

Task<std::optional<ThoughtPeekData>> buildPeek(Ref ref, std::string reference) {
    const auto database = ref.watch(databaseProvider);
    const auto access = ref.watch(sensitive::sensitiveAccessProvider);
    // Kept for 30 s from each load, then disposed once no card watches it.
    auto link = std::make_shared<KeepAliveLink>(ref.keepAlive());
    auto timer = std::make_shared<Timer>(
        Timer::oneShot(std::chrono::seconds(30), [link] { link->close(); }));
    // Disposal cancels the timer, so a timer from an earlier load can't close its link later. The
    // callback's copy of the pointer also keeps the timer alive after this coroutine ends.
    ref.onDispose([timer] { timer->cancel(); });
    co_return co_await loadThoughtPeek(*database, std::move(reference), access);
}

}  // namespace

// The key is the reference as given, before trimming: "5" and " 5" are loaded separately.
const Family<FutureProvider<std::optional<ThoughtPeekData>>, std::string> thoughtPeekProvider =
    FutureProvider<std::optional<ThoughtPeekData>>::family<std::string>(
        buildPeek, {.name = "thoughtPeekProvider", .autoDispose = true});

}  // namespace kestrova::peek
