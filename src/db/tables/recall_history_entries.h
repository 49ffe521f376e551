// The daily recall's record of surfaced notes (`recall_history_entries`): the partial row of a
// new entry, the payload of its notification, and the re-pointing of a duplicate note's entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/date_time.h"
#include "db/gen/recall_history_entries.h"
#include "db/query/session.h"

namespace kestrova::db {

inline constexpr const char* kDailyRecallEngineKey = "daily_specific_recall_v1";
inline constexpr const char* kRecallNotificationPrefix = "kestro-local-recall:";

// A new entry of the daily recall: the engine key, the note and its ranking facts, when it was
// surfaced and when its notification is due; the payload present and null (it needs the entry's
// id), `opened_at` absent.
RecallHistoryEntriesCompanion dailyRecallEntry(
    std::int64_t thoughtId, std::optional<std::string> thoughtSyncId, std::optional<double> score,
    std::optional<std::int64_t> selectedRank, std::optional<std::int64_t> candidatePoolSize,
    const DateTime& surfacedAt, std::optional<DateTime> scheduledFor);

// "kestro-local-recall:<engine key>|<entry id>".
std::string recallNotificationPayload(std::string_view engineKey, std::int64_t entryId);

// Moves every entry of the duplicate note to the survivor; `thought_sync_id` keeps its value.
void repointRecallHistory(Session& session, std::int64_t survivorId, std::int64_t duplicateId);

}  // namespace kestrova::db
