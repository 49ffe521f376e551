#include "db/tables/recall_history_entries.h"

#include <utility>

namespace kestrova::db {

RecallHistoryEntriesCompanion dailyRecallEntry(
    std::int64_t thoughtId, std::optional<std::string> thoughtSyncId, std::optional<double> score,
    std::optional<std::int64_t> selectedRank, std::optional<std::int64_t> candidatePoolSize,
    const DateTime& surfacedAt, std::optional<DateTime> scheduledFor) {
    RecallHistoryEntriesCompanion entry;
    entry.engineKey = std::string(kDailyRecallEngineKey);
    entry.thoughtId = thoughtId;
    entry.thoughtSyncId = std::move(thoughtSyncId);
    entry.score = score;
    entry.selectedRank = selectedRank;
    entry.candidatePoolSize = candidatePoolSize;
    entry.surfacedAt = surfacedAt.toUtc();
    entry.scheduledFor =
        scheduledFor ? std::optional<DateTime>(scheduledFor->toUtc()) : std::nullopt;
    entry.notificationPayload = std::nullopt;
    return entry;
}

std::string recallNotificationPayload(std::string_view engineKey, std::int64_t entryId) {
    std::string payload = kRecallNotificationPrefix;
    payload += engineKey;
    payload += "|";
    payload += std::to_string(entryId);
    return payload;
}

void repointRecallHistory(Session& session, std::int64_t survivorId, std::int64_t duplicateId) {
    session.customUpdate("UPDATE recall_history_entries SET thought_id = ? WHERE thought_id = ?",
                         {survivorId, duplicateId},
                         {{"recall_history_entries", UpdateKind::update}});
}

}  // namespace kestrova::db
