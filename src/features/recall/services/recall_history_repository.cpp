#include "features/recall/services/recall_history_repository.h"

#include "db/app_database.h"
#include "db/tables/recall_history_entries.h"

namespace kestrova::recall {

Task<std::int64_t> RecallHistoryRepository::insertEntry(RecallEntryInsert e) {
    const db::RecallHistoryEntriesCompanion row =
        db::dailyRecallEntry(e.thoughtId, e.thoughtSyncId, e.score, e.selectedRank,
                             e.candidatePoolSize, e.surfacedAt, e.scheduledFor);
    auto inserting = db_->insert(db_->recallHistoryEntries(), row);
    co_return co_await std::move(inserting);
}

Task<void> RecallHistoryRepository::setSchedule(std::int64_t entryId, std::string payload,
                                                DateTime scheduledFor) {
    const auto& t = db_->recallHistoryEntries();
    db::ColumnMap columns;
    columns.add("scheduled_for", db::toSqlValue(scheduledFor.toUtc()));
    columns.add("notification_payload", db::toSqlValue(payload));
    auto updating = db_->update(t, columns, t.id.equals(entryId));
    co_await std::move(updating);
}

Task<void> RecallHistoryRepository::deleteEntry(std::int64_t entryId) {
    const auto& t = db_->recallHistoryEntries();
    auto deleting = db_->deleteWhere(t, t.id.equals(entryId));
    co_await std::move(deleting);
}

Task<std::set<std::int64_t>> RecallHistoryRepository::recentlySurfacedThoughtIds(DateTime since) {
    const auto& t = db_->recallHistoryEntries();
    auto selecting =
        db_->select(t, {.where = t.engineKey.equals(std::string(db::kDailyRecallEngineKey)) &&
                                 t.surfacedAt.greaterOrEqual(since.toUtc())});
    std::set<std::int64_t> ids;
    for (const db::RecallHistoryEntry& row : co_await std::move(selecting)) {
        ids.insert(row.thoughtId);
    }
    co_return ids;
}

Task<std::vector<db::RecallHistoryEntry>> RecallHistoryRepository::pendingScheduledEntries(
    DateTime now) {
    const auto& t = db_->recallHistoryEntries();
    auto selecting =
        db_->select(t, {.where = t.engineKey.equals(std::string(db::kDailyRecallEngineKey)) &&
                                 t.notificationPayload.isNotNull() && t.scheduledFor.isNotNull() &&
                                 t.scheduledFor.greaterOrEqual(now.toUtc()),
                        .orderBy = {t.scheduledFor.asc(), t.id.asc()}});
    co_return co_await std::move(selecting);
}

}  // namespace kestrova::recall
