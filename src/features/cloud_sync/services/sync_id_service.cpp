/*
 * Runs the duplicate repair and the backfill on the database and lets overlapping callers share
 * one outcome. The first caller stores a completer in running_ and spawns the run; later ones wait
 * on the same completer. The two flags carry over between runs, and a failure clears the backfill
 * flag so that the next call fills again.
 */
#include "features/cloud_sync/services/sync_id_service.h"

#include <exception>
#include <utility>

#include "db/app_database.h"
#include "db/tables/rivers.h"
#include "db/tables/thoughts.h"

namespace kestrova::cloud_sync {

SyncIdService::SyncIdService(std::shared_ptr<db::AppDatabase> database, db::DeviceIdSource deviceId,
                             db::UuidSource newUuid, std::function<DateTime()> clock)
    : database_(std::move(database)),
      deviceId_(std::move(deviceId)),
      newUuid_(newUuid ? std::move(newUuid) : db::UuidSource(&db::AppDatabase::generateUuid)),
      clock_(std::move(clock)) {}

Task<void> SyncIdService::backfillMissingSyncIds() {
    std::shared_ptr<Completer<void>> done = running_;
    if (!done) {
        done = std::make_shared<Completer<void>>();
        running_ = done;
        spawn(runBackfill(done), "sync id backfill");
    }
    auto waiting = done->future();
    co_await std::move(waiting);
}

Task<void> SyncIdService::runBackfill(std::shared_ptr<Completer<void>> done) {
    std::exception_ptr error;
    try {
        // Until both flags are set the work runs without asking; after that the one-query check
        // decides.
        bool needed = !(duplicatesRepaired_ && backfillCompleted_);
        if (!needed) {
            auto check = database_->run([](db::Session& s) { return hasRowsWithoutSyncId(s); });
            needed = co_await std::move(check);
        }
        if (needed) {
            auto deviceRead = deviceId_();
            std::string device = co_await std::move(deviceRead);
            const SyncIdWriter writer{std::move(device), newUuid_, clock_};
            if (!duplicatesRepaired_) {
                auto repair = [writer](db::Session& s) { repairDuplicateSyncIds(s, writer); };
                auto repairing = database_->run(std::move(repair));
                co_await std::move(repairing);
                // Set only once the repair has finished: a failed repair is repeated by the next
                // call, while a failure in the fill below does not bring it back.
                duplicatesRepaired_ = true;
            }
            backfillCompleted_ = false;
            auto fill = [writer](db::Session& s) { backfillSyncIds(s, writer); };
            auto filling = database_->run(std::move(fill));
            co_await std::move(filling);
            backfillCompleted_ = true;
        }
    } catch (...) {
        error = std::current_exception();
        backfillCompleted_ = false;
    }
    // Cleared before the completer finishes, so a waiter that calls again on resuming starts a new
    // run instead of joining the ended one.
    running_.reset();
    if (error) {
        done->completeError(error);
    } else {
        done->complete();
    }
}

Task<std::string> SyncIdService::ensureThoughtSyncId(std::int64_t thoughtId) {
    return db::ensureThoughtSyncId(*database_, deviceId_, newUuid_, thoughtId);
}

Task<std::string> SyncIdService::ensureRiverSyncId(std::int64_t riverId) {
    return db::ensureRiverSyncId(*database_, deviceId_, newUuid_, riverId);
}

}  // namespace kestrova::cloud_sync
