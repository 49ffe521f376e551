// Database upkeep: giving free pages back to the file system and keeping the query planner's
// statistics fresh. A database without incremental auto-vacuum needs one full rewrite (VACUUM) to
// switch it on; that rewrite holds the write lock for as long as it runs, so on the live database
// it only runs while the file is small, and a larger file waits for the next start, when nothing
// else writes yet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "db/app_database.h"

namespace kestrova::app {

enum class UpkeepMoment { startup, live };

struct UpkeepPolicy {
    // bench_db_upkeep on a busy 8-core machine: the rewrite holds the write lock for about
    // 0.5 s at 16 MiB, 1.4 s at 64 MiB and 2.2 s at 128 MiB. It happens once per database (the
    // mode stays incremental afterwards), so up to this size a one-time pause of a save is
    // accepted; beyond it the rewrite waits for a start, before anything else writes.
    std::int64_t liveRewriteLimitBytes = std::int64_t{64} * 1024 * 1024;
    // Incremental mode: below this many free pages nothing is reclaimed.
    std::int64_t freePageThreshold = 4096;
    int pagesPerStep = 2048;
};

// Whether a full rewrite may run now for a database file of `sizeBytes`.
bool mayRewriteDatabase(std::int64_t sizeBytes, UpkeepMoment moment, const UpkeepPolicy& policy);

enum class ReclaimAction {
    none,             // incremental with few free pages, or auto_vacuum FULL
    rewritten,        // switched to incremental auto-vacuum with one VACUUM
    rewriteDeferred,  // too large to rewrite while the app runs
    incremental,      // freed pages in steps
    failed,
};

struct ReclaimReport {
    ReclaimAction action = ReclaimAction::none;
    int steps = 0;  // incremental steps run
    std::int64_t sizeBytes = 0;
};

// Never throws: a failure is logged and reported as `failed`.
Task<ReclaimReport> reclaimDatabaseSpace(std::shared_ptr<db::AppDatabase> database,
                                         UpkeepMoment moment, UpkeepPolicy policy = {});

// The statements of one optimisation: the first on a database object analyses more thoroughly.
std::vector<std::string> optimizeStatements(bool optimizedBefore);

// Never throws: a failure is logged.
Task<void> optimizeDatabase(std::shared_ptr<db::AppDatabase> database);

}  // namespace kestrova::app
