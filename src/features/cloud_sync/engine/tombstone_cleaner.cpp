#include "features/cloud_sync/engine/tombstone_cleaner.h"

#include "db/app_database.h"
#include "services/backend/supabase_sync_service.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::cloud_sync {

TombstoneCleaner::TombstoneCleaner(std::shared_ptr<db::AppDatabase> database,
                                   backend::SupabaseSyncService* gateway, Clock clock)
    : database_(std::move(database)), gateway_(gateway), clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = [] { return DateTime::nowUtc(); };
    }
}

Task<TombstoneCleanupResult> TombstoneCleaner::cleanUp(std::optional<DateTime> uploadedBefore,
                                                       std::set<std::string> unsentKeys) {
    const DateTime now = clock_().toUtc();
    TombstoneCleanupResult result;
    DateTime localCutoff = now.subtract(Duration(kLocalTombstoneAgeSeconds * 1'000'000));
    if (uploadedBefore && uploadedBefore->isBefore(localCutoff)) {
        localCutoff = uploadedBefore->toUtc();
    }
    if (uploadedBefore) {
        for (const char* table : {"thoughts", "rivers", "ai_chats", "ai_chat_messages"}) {
            // Stored times are whole seconds: strictly before the cut-off's own second.
            const std::string sql =
                std::string("DELETE FROM ") + table +
                " WHERE deleted = 1 AND updated_at < ?"
                " AND (sync_id IS NULL OR instr(?, '|' || ? || '::' || sync_id || "
                "'|') = 0)";
            std::string unsent = "|";
            for (const std::string& key : unsentKeys) {
                unsent += key + "|";
            }
            auto deleting = database_->customUpdate(
                sql, {db::toSqlValue(localCutoff), db::toSqlValue(unsent), db::toSqlValue(table)},
                {db::TableUpdate{table, db::UpdateKind::remove}});
            result.localDeleted += co_await std::move(deleting);
        }
    }
    if (gateway_ != nullptr) {
        auto remote = gateway_->deleteExpiredTombstones(
            now.subtract(Duration(kBackendTombstoneAgeSeconds * 1'000'000)));
        result.backendDeleted = co_await std::move(remote);
    }
    co_return result;
}

}  // namespace kestrova::cloud_sync
