/*
 * Works out a note's completion time from its checklist, filters note ids by visibility, and gives
 * notes their sync ids. The completion rule only returns a changed note and leaves the saving to
 * its caller. The functions taking a Session do their work at once on it, while those taking a
 * Database are coroutines that pass the work on.
 */
#include "db/tables/thoughts.h"

#include <utility>

#include "db/tables/detail/ensure_sync_id.h"
#include "db/tables/detail/free_table.h"
#include "db/tables/detail/placeholders.h"
#include "db/tables/thought_task_stats.h"
#include "db/tables/thought_visibility.h"

namespace kestrova::db {
namespace {

const ThoughtsTable& thoughtsTable() {
    return detail::freeTable<ThoughtsTable>();
}

}  // namespace

Thought syncChecklistCompletion(const Thought& stored, Thought toSave, const DateTime& saveTime) {
    const TaskStats stats = thoughtTaskStats(toSave);
    return syncChecklistCompletion(stored, std::move(toSave), saveTime, stats);
}

Thought syncChecklistCompletion(const Thought& stored, Thought toSave, const DateTime& saveTime,
                                const TaskStats& stats) {
    // Without the zero test, a note with no items would have 0 of 0 done and be taken for
    // complete.
    if (stats.total == 0 || toSave.isTask) {
        return toSave;
    }
    // Stays empty while an item is open. With a stored time of 09:00 and a save at 10:00, 3 of 3
    // done gives 09:00 and 2 of 3 gives no time; with no stored time, 3 of 3 gives 10:00.
    std::optional<DateTime> wanted;
    if (stats.done == stats.total) {
        wanted = stored.completedAt ? *stored.completedAt : saveTime;
    }
    // A completion time that `toSave` brings along is kept only when it equals the one worked out
    // here.
    if (wanted == toSave.completedAt) {
        return toSave;
    }
    Thought::Changes changes;
    changes.completedAt = wanted;
    return toSave.copyWith(changes);
}

std::set<std::int64_t> visibleThoughtIdsAmong(Session& session, const std::set<std::int64_t>& ids,
                                              bool includeArchived, bool includeSensitive) {
    std::set<std::int64_t> visible;
    // The filter holds no bound values, so one text serves every chunk and the ids remain the only
    // arguments. Its default alias `t` has to match the one in the query below.
    const std::string filter = visibleThoughtsSqlFilter(
        includeSensitive, {.includeArchived = includeArchived, .includeSources = true});
    // A large set is split to keep each statement within the placeholder limit; the chunks'
    // results merge into one set.
    detail::forEachChunk(ids, detail::kMaxIdsPerStatement, [&](auto first, auto last) {
        const std::vector<SqlValue> args(first, last);
        const std::string sql = "SELECT t.id FROM thoughts t WHERE t.id IN (" +
                                detail::placeholders(args.size()) + ") AND t.deleted = 0 AND " +
                                filter;
        for (const ResultRow& row : session.select(sql, args)) {
            visible.insert(row.read<std::int64_t>("id"));
        }
    });
    return visible;
}

Task<std::set<std::int64_t>> visibleThoughtIdsAmong(Database& db, std::set<std::int64_t> ids,
                                                    bool includeArchived, bool includeSensitive) {
    // Answers here without handing the worker a job that would find nothing.
    if (ids.empty()) {
        co_return std::set<std::int64_t>{};
    }
    // Named, not a temporary inside co_await: g++ 12 destroys such a temporary twice.
    auto job = [ids = std::move(ids), includeArchived, includeSensitive](Session& s) {
        return visibleThoughtIdsAmong(s, ids, includeArchived, includeSensitive);
    };
    co_return co_await db.run(std::move(job));
}

std::string ensureThoughtSyncIdOnWorker(Session& session, std::int64_t thoughtId,
                                        const std::string& newSyncId, const DateTime& now,
                                        const std::string& deviceId) {
    return detail::ensureSyncIdOnWorker(session, thoughtsTable(), thoughtId, newSyncId, now,
                                        deviceId);
}

Task<std::string> ensureThoughtSyncId(Database& db, DeviceIdSource deviceId, UuidSource newUuid,
                                      std::int64_t thoughtId) {
    return detail::ensureSyncId(db, thoughtsTable(), std::move(deviceId), std::move(newUuid),
                                thoughtId);
}

}  // namespace kestrova::db
