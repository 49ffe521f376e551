#include "app/root/database_upkeep.h"

#include <chrono>
#include <exception>
#include <string>

#include "core/log/debug_log.h"

namespace kestrova::app {

// The limit itself is already too large for a live rewrite. With the default of 67108864 bytes, a
// file one byte smaller may be rewritten and one of exactly that size waits. At startup the size
// plays no part.
bool mayRewriteDatabase(std::int64_t sizeBytes, UpkeepMoment moment, const UpkeepPolicy& policy) {
    return moment == UpkeepMoment::startup || sizeBytes < policy.liveRewriteLimitBytes;
}

namespace {

// Free pages count too, since page_count covers the whole file: 16384 pages of 4096 bytes give
// 67108864, just enough to defer a live rewrite under the default policy.
Task<std::int64_t> databaseSize(db::AppDatabase& database) {
    auto readPages = database.pragma("page_count");
    const std::int64_t pages = co_await std::move(readPages);
    auto readPageSize = database.pragma("page_size");
    const std::int64_t pageSize = co_await std::move(readPageSize);
    co_return pages* pageSize;
}

Task<ReclaimReport> reclaim(std::shared_ptr<db::AppDatabase> database, UpkeepMoment moment,
                            UpkeepPolicy policy) {
    ReclaimReport report;
    auto readMode = database->pragma("auto_vacuum");
    const std::int64_t mode = co_await std::move(readMode);
    // SQLite reports 0 for no auto-vacuum, 1 for full and 2 for incremental.
    if (mode == 0) {
        auto readSize = databaseSize(*database);
        report.sizeBytes = co_await std::move(readSize);
        if (!mayRewriteDatabase(report.sizeBytes, moment, policy)) {
            debugLog("🧹 Database rewrite for incremental vacuum left for the next start (" +
                     std::to_string(report.sizeBytes) + " bytes)");
            report.action = ReclaimAction::rewriteDeferred;
            co_return report;
        }
        const auto started = std::chrono::steady_clock::now();
        // The mode must be set before the VACUUM: on a database that has none, SQLite applies the
        // new setting only when the file is rebuilt.
        auto job0 = database->customStatement("PRAGMA auto_vacuum=INCREMENTAL");
        co_await std::move(job0);
        auto job1 = database->derivedWork().customStatement("VACUUM");
        co_await std::move(job1);
        // In WAL mode the rewritten pages pass through the log, so the checkpoint moves them into
        // the database file and cuts the log to zero length.
        auto job2 = database->customStatement("PRAGMA wal_checkpoint(TRUNCATE)");
        co_await std::move(job2);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
        debugLog("🧹 Database rewritten for incremental vacuum in " + std::to_string(ms) + " ms");
        report.action = ReclaimAction::rewritten;
        co_return report;
    }
    if (mode != 2) {
        co_return report;
    }
    auto job3 = database->pragma("freelist_count");
    std::int64_t freePages = co_await std::move(job3);
    if (freePages < policy.freePageThreshold) {
        co_return report;
    }
    const std::string step =
        "PRAGMA incremental_vacuum(" + std::to_string(policy.pagesPerStep) + ")";
    // Each step is a statement of its own, so other writes can get in between. From 5000 free
    // pages with steps of 2048 the count goes 2952, 904, 0, and the report says three steps. A
    // count that did not fall ends the loop as well, so writers that free pages as fast as they
    // are reclaimed cannot keep it going.
    for (;;) {
        auto job4 = database->derivedWork().customStatement(step);
        co_await std::move(job4);
        ++report.steps;
        auto readFree = database->pragma("freelist_count");
        const std::int64_t now = co_await std::move(readFree);
        if (now >= freePages || now == 0) {
            break;
        }
        freePages = now;
    }
    auto job5 = database->customStatement("PRAGMA wal_checkpoint(TRUNCATE)");
    co_await std::move(job5);
    report.action = ReclaimAction::incremental;
    co_return report;
}

}  // namespace

Task<ReclaimReport> reclaimDatabaseSpace(std::shared_ptr<db::AppDatabase> database,
                                         UpkeepMoment moment, UpkeepPolicy policy) {
    try {
        auto work = reclaim(database, moment, policy);
        co_return co_await std::move(work);
    } catch (...) {
        debugLog("⚠️ Unable to reclaim free database pages: ", {}, std::current_exception());
    }
    // Steps finished before the failure are not reported; the counts start again from zero.
    co_return ReclaimReport{ReclaimAction::failed, 0, 0};
}

std::vector<std::string> optimizeStatements(bool optimizedBefore) {
    // The limit comes first because it bounds how much of each index the analysis in the second
    // statement reads.
    return {"PRAGMA analysis_limit=400",
            optimizedBefore ? "PRAGMA optimize" : "PRAGMA optimize=0x10002"};
}

Task<void> optimizeDatabase(std::shared_ptr<db::AppDatabase> database) {
    try {
        for (std::string statement : optimizeStatements(database->queryPlannerOptimized())) {
            auto job6 = database->derivedWork().customStatement(std::move(statement));
            co_await std::move(job6);
        }
        // Reached only when both statements succeeded, so after a failure the next run is again
        // the thorough one.
        database->setQueryPlannerOptimized(true);
    } catch (...) {
        debugLog("⚠️ Unable to optimize query planner statistics: ", {},
                 std::current_exception());
    }
}

}  // namespace kestrova::app
