/*
 * Finds the ids of notes by their sync ids and marks a note as deleted while its row stays in the
 * table. The lookup skips rows marked that way, so a note passed to tombstoneSourceThoughtRow is
 * no longer found by it.
 */
#include "db/tables/thought_rows.h"

#include <utility>

#include "db/tables/detail/free_table.h"
#include "db/tables/detail/placeholders.h"

namespace kestrova::db {

// Sync ids that are unknown or belong to a deleted note are simply absent from the result.
std::map<std::string, std::int64_t> thoughtIdsBySyncIds(Session& session,
                                                        const std::set<std::string>& syncIds) {
    std::map<std::string, std::int64_t> ids;
    // Each chunk binds one parameter per id, so the chunk size keeps a statement within its
    // parameter limit.
    detail::forEachChunk(syncIds, detail::kMaxIdsPerStatement, [&](auto first, auto last) {
        const std::vector<SqlValue> args(first, last);
        const std::string sql =
            "SELECT id, sync_id FROM thoughts WHERE deleted = 0 AND sync_id IN (" +
            detail::placeholders(args.size()) + ")";
        for (const ResultRow& row : session.select(sql, args)) {
            // If two live rows share a sync id, `emplace` keeps the first one read.
            ids.emplace(row.read<std::string>("sync_id"), row.read<std::int64_t>("id"));
        }
    });
    return ids;
}

// The set is taken by value so that the coroutine owns it; a reference could dangle once the
// caller moves on.
Task<std::map<std::string, std::int64_t>> thoughtIdsBySyncIds(Database& db,
                                                              std::set<std::string> syncIds) {
    if (syncIds.empty()) {
        co_return std::map<std::string, std::int64_t>{};
    }
    // Named, not a temporary inside co_await: g++ 12 destroys such a temporary twice.
    auto job = [syncIds = std::move(syncIds)](Session& s) {
        return thoughtIdsBySyncIds(s, syncIds);
    };
    co_return co_await db.run(std::move(job));
}

std::vector<Thought> tombstoneSourceThoughtRow(Session& session, const std::string& deviceId,
                                               const DateTime& now, std::int64_t sourceId) {
    const auto& table = detail::freeTable<ThoughtsTable>();
    return session.transaction([&](Session& s) {
        // Read before the update, because the caller gets the row as it was, with the links and
        // times cleared below.
        Thought before = s.selectSingle(table, {.where = table.id.equals(sourceId)});
        ColumnMap changes;
        changes.add("updated_at", toSqlValue(now));
        changes.add("insight_id", nullptr);
        changes.add("source_quote", nullptr);
        changes.add("source_citation_number", nullptr);
        changes.add("source_quick_absorbed", toSqlValue(false));
        changes.add("absorbed_at", nullptr);
        changes.add("ingested_at", nullptr);
        changes.add("deleted", toSqlValue(true));
        // SQLite computes the new version from the stored one. Setting this column also fires the
        // update trigger of createDraftBaseTrigger where it exists, which can copy the note's text
        // into a waiting draft.
        changes.addExpression("version", sqlExpression("\"version\" + 1"));
        changes.add("last_writer_device_id", deviceId);
        s.update(table, changes, table.id.equals(sourceId));
        return std::vector<Thought>{std::move(before)};
    });
}

}  // namespace kestrova::db
