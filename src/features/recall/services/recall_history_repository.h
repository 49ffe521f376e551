// RecallHistoryRepository: the daily recall's picks in `recall_history_entries` (insert, the
// scheduled payload and time, removal of a run that could not be scheduled, the cooldown read and
// the pending entries). Main thread; the database outlives it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/gen/recall_history_entries.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::recall {

struct RecallEntryInsert {
    std::int64_t thoughtId = 0;
    std::optional<std::string> thoughtSyncId;
    double score = 0;
    std::optional<std::int64_t> selectedRank;
    std::int64_t candidatePoolSize = 0;
    DateTime surfacedAt;
    DateTime scheduledFor;
};

class RecallHistoryRepository {
  public:
    explicit RecallHistoryRepository(std::shared_ptr<db::AppDatabase> database)
        : db_(std::move(database)) {}

    Task<std::int64_t> insertEntry(RecallEntryInsert entry);
    Task<void> setSchedule(std::int64_t entryId, std::string payload, DateTime scheduledFor);
    Task<void> deleteEntry(std::int64_t entryId);
    Task<std::set<std::int64_t>> recentlySurfacedThoughtIds(DateTime since);
    Task<std::vector<db::RecallHistoryEntry>> pendingScheduledEntries(DateTime now);

  private:
    std::shared_ptr<db::AppDatabase> db_;
};

}  // namespace kestrova::recall
