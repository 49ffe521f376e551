/*
 * Purges rows already marked deleted once they pass an age limit, first in the local database,
 * then through the gateway. The full cleanup awaits the two steps in turn and returns both counts;
 * each step can also run alone and reads the clock itself. The local step builds one guarded
 * DELETE per table from the upload cursor, the device id and the unsent keys.
 */
#include "features/cloud_sync/engine/tombstone_cleaner.h"

#include "db/app_database.h"
#include "services/backend/supabase_sync_service.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::cloud_sync {

TombstoneCleaner::TombstoneCleaner(std::shared_ptr<db::AppDatabase> database,
                                   backend::SupabaseSyncService* gateway, Clock clock)
    : database_(std::move(database)), gateway_(gateway), clock_(std::move(clock)) {
    // An empty std::function throws when called, so the default argument is replaced here.
    if (!clock_) {
        clock_ = [] { return DateTime::nowUtc(); };
    }
}

Task<TombstoneCleanupResult> TombstoneCleaner::cleanUp(std::optional<DateTime> uploadedThrough,
                                                       std::string localDeviceId,
                                                       std::set<std::string> unsentKeys) {
    TombstoneCleanupResult result;
    auto local = cleanUpLocal(uploadedThrough, std::move(localDeviceId), std::move(unsentKeys));
    // A failure here leaves the coroutine, so the backend step does not run.
    result.localDeleted = co_await std::move(local);
    auto backend = cleanUpBackend();
    result.backendDeleted = co_await std::move(backend);
    co_return result;
}

Task<std::int64_t> TombstoneCleaner::cleanUpLocal(std::optional<DateTime> uploadedThrough,
                                                  std::string localDeviceId,
                                                  std::set<std::string> unsentKeys) {
    const DateTime now = clock_().toUtc();
    std::int64_t deleted = 0;
    const DateTime ageCutoff = now.subtract(Duration(kLocalTombstoneAgeSeconds * 1'000'000));
    // Every key ends up between bars, so the search below matches whole keys only: with
    // "|thoughts::a12|", the id a1 is not found. An empty set leaves "|", which matches nothing.
    std::string unsent = "|";
    for (const std::string& key : unsentKeys) {
        unsent += key + "|";
    }
    // The stored cursor is whole seconds at or after the newest uploaded row's own (also whole
    // seconds) time, so "at or before it" means uploaded.
    const db::SqlValue uploaded =
        uploadedThrough ? db::toSqlValue(*uploadedThrough) : db::SqlValue(nullptr);
    for (const std::string table : {"thoughts", "rivers", "ai_chats", "ai_chat_messages"}) {
        // A table name cannot be a bound parameter, so it is joined in from the fixed list above.
        // With no cursor ?3 is NULL, the comparison is not true, and this device's own tombstones
        // stay. A row exactly at the age cutoff stays too.
        const std::string sql =
            "DELETE FROM " + table +
            " WHERE deleted = 1 AND updated_at < ?1"
            " AND (last_writer_device_id IS NOT ?2 OR updated_at <= ?3)"
            " AND (sync_id IS NULL OR instr(?4, '|' || ?5 || '::' || sync_id || '|') = 0)";
        std::vector<db::SqlValue> args{db::toSqlValue(ageCutoff), db::toSqlValue(localDeviceId),
                                       uploaded, db::toSqlValue(unsent), db::toSqlValue(table)};
        // Only a table that lost rows is announced: every pass ends here, and an announcement
        // makes each list that reads the table read itself again (the whole library for the
        // home list) for nothing.
        auto deleting =
            database_->run([sql, args = std::move(args), table](db::Session& s) -> std::int64_t {
                const std::int64_t removed = s.runUpdate(sql, args);
                if (removed > 0) {
                    s.notify({db::TableUpdate{table, db::UpdateKind::remove}});
                }
                return removed;
            });
        deleted += co_await std::move(deleting);
    }
    co_return deleted;
}

Task<std::int64_t> TombstoneCleaner::cleanUpBackend() {
    // Without a gateway the step counts as zero rows removed, not as a failure.
    if (gateway_ == nullptr) {
        co_return 0;
    }
    auto remote = gateway_->deleteExpiredTombstones(
        clock_().toUtc().subtract(Duration(kBackendTombstoneAgeSeconds * 1'000'000)));
    co_return co_await std::move(remote);
}

}  // namespace kestrova::cloud_sync
