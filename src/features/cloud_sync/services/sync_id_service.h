// SyncIdService: every local row of a synced table carries a sync id before anything is
// uploaded, and no sync id stands on two notes, folders or chat messages. The backfill gives a
// missing id its table's form (a random UUID, "__singleton__", the asset id, the recap forms);
// the duplicate repair, run once per instance before the first backfill, keeps one row per sync
// id and never loses live content: live rows beyond the first get a fresh id, tombstones merge
// into the row that stays. After a completed backfill a later call only checks cheaply for rows
// written without an id since. Calls that overlap share one run. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/tables/device_id_source.h"

namespace kestrova::db {
class AppDatabase;
class Session;
}  // namespace kestrova::db

namespace kestrova::cloud_sync {

class SyncIdService {
  public:
    SyncIdService(std::shared_ptr<db::AppDatabase> database, db::DeviceIdSource deviceId,
                  db::UuidSource newUuid = {}, std::function<DateTime()> clock = &DateTime::nowUtc);

    // Raises the error of a failed step; the next call tries again.
    Task<void> backfillMissingSyncIds();

    Task<std::string> ensureThoughtSyncId(std::int64_t thoughtId);
    Task<std::string> ensureRiverSyncId(std::int64_t riverId);

    bool duplicatesRepaired() const noexcept { return duplicatesRepaired_; }
    bool backfillCompleted() const noexcept { return backfillCompleted_; }

  private:
    Task<void> runBackfill(std::shared_ptr<Completer<void>> done);

    std::shared_ptr<db::AppDatabase> database_;
    db::DeviceIdSource deviceId_;
    db::UuidSource newUuid_;
    std::function<DateTime()> clock_;
    bool duplicatesRepaired_ = false;
    bool backfillCompleted_ = false;
    std::shared_ptr<Completer<void>> running_;
};

// Worker side, one transaction per table (sync_id_backfill.cpp).
struct SyncIdWriter {
    std::string deviceId;
    db::UuidSource newUuid;
    std::function<DateTime()> clock;
};
void backfillSyncIds(db::Session& session, const SyncIdWriter& writer);
// True when a row of a synced table has no sync id (one query).
bool hasRowsWithoutSyncId(db::Session& session);
// The duplicate repair (sync_id_repair.cpp).
void repairDuplicateSyncIds(db::Session& session, const SyncIdWriter& writer);

// "recap-metric:<day>:<note>:<device>" / "recap-card:<type>:<day>", or none when a part is
// blank (or the type is not a period).
std::optional<std::string> recapMetricSyncId(std::string_view dayKey, std::string_view noteSyncId,
                                             std::string_view deviceId);
std::optional<std::string> recapCardSyncId(std::string_view periodType,
                                           std::string_view periodStartDay);

}  // namespace kestrova::cloud_sync
