// How far the index is: a watched count of the four tables for the current space, delivered at
// most once per 300 ms, and the remaining entries per tier.
#include <chrono>

#include "core/async/main_loop.h"
#include "core/async/stream_controller.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/ai/retrieval/services/index_store_session.h"
#include "features/ai/retrieval/services/retrieval_rows.h"
#include "features/ai/retrieval/services/status_throttle.h"

namespace kestrova::retrieval {
namespace {

// Every figure comes from a scalar subquery, so the statement yields exactly one row even when the
// tables are empty. Its text holds no placeholder outside store::entryNotUpToDateSql(), whose
// arguments the caller binds with store::statusArgs(). last_error is NULL when no failed job has a
// message; when two share the latest updated_at, the higher id wins.
std::string statusSql() {
    return "SELECT (SELECT COUNT(*) FROM ai_retrieval_entries e WHERE e.deleted = 0) AS "
           "total_entries, (SELECT COUNT(*) FROM ai_retrieval_entries e WHERE e.deleted = 0 AND "
           "NOT " +
           store::entryNotUpToDateSql() +
           ") AS up_to_date_entries, (SELECT COUNT(*) FROM ai_retrieval_jobs WHERE status = "
           "'pending') AS pending_jobs, (SELECT COUNT(*) FROM ai_retrieval_jobs WHERE status = "
           "'running') AS running_jobs, (SELECT COUNT(*) FROM ai_retrieval_jobs WHERE status = "
           "'failed') AS failed_jobs, (SELECT error_message FROM ai_retrieval_jobs WHERE status = "
           "'failed' AND error_message IS NOT NULL ORDER BY updated_at DESC, id DESC LIMIT 1) AS "
           "last_error";
}

// Remaining is derived, not counted, so the three entry figures agree with each other: 120 in
// total with 90 up to date gives 30.
AiEmbeddingIndexStatus statusFromRow(const db::ResultRow& row) {
    AiEmbeddingIndexStatus status;
    status.totalEntries = rows::integer(row, "total_entries");
    status.upToDateEntries = rows::integer(row, "up_to_date_entries");
    status.remainingEntries = status.totalEntries - status.upToDateEntries;
    status.pendingJobs = rows::integer(row, "pending_jobs");
    status.runningJobs = rows::integer(row, "running_jobs");
    status.failedJobs = rows::integer(row, "failed_jobs");
    // The message is trimmed, and one made only of blanks leaves lastError unset. For "
    // timeout\n", first is 2 and last is 8, so 7 characters are kept.
    if (auto error = rows::optionalText(row, "last_error")) {
        const auto first = error->find_first_not_of(" \t\r\n");
        const auto last = error->find_last_not_of(" \t\r\n");
        if (first != std::string::npos) {
            status.lastError = error->substr(first, last - first + 1);
        }
    }
    return status;
}

// Joins the parts of one status stream: query results pass through the throttle into the
// controller. It is held by shared_ptr so that callbacks can tell whether it still exists.
struct StatusWatch {
    StreamController<AiEmbeddingIndexStatus> controller;
    StatusThrottle<AiEmbeddingIndexStatus> throttle;
    StreamSubscription query;
};

}  // namespace

Stream<AiEmbeddingIndexStatus> AiRetrievalIndexRepository::watchEmbeddingIndexStatus() {
    auto watch = std::make_shared<StatusWatch>();
    std::weak_ptr<StatusWatch> weak = watch;
    // The throttle belongs to the watch, so its callback holds only a weak pointer. A strong one
    // would make the watch own itself and never be freed.
    watch->throttle.setDeliver([weak](AiEmbeddingIndexStatus status) {
        if (auto w = weak.lock(); w && !w->controller.isClosed()) {
            w->controller.add(std::move(status));
        }
    });
    auto source = db_.watchCustom(statusSql(), store::statusArgs(),
                                  {"ai_retrieval_entries", "ai_retrieval_chunks",
                                   "ai_retrieval_embeddings", "ai_retrieval_jobs"});
    // The space never changes in this build, so one query subscription serves the stream.
    // The listen callback keeps the watch alive; cancelling releases it on the next turn of the
    // main loop, outside the controller's own callback. A stream that is never listened to
    // keeps its watch, so callers listen to what they ask for (the status provider does).
    watch->controller.setOnListen([watch, weak, source] {
        auto w = watch;
        w->query = source.listen(
            [weak](std::vector<db::ResultRow> found) {
                if (auto w = weak.lock(); w && !found.empty()) {
                    w->throttle.emit(statusFromRow(found.front()));
                }
            },
            [weak](std::exception_ptr error) {
                // Errors skip the throttle and go straight to the listener.
                if (auto w = weak.lock(); w && !w->controller.isClosed()) {
                    w->controller.addError(error);
                }
            });
    });
    watch->controller.setOnCancel([weak] {
        auto w = weak.lock();
        if (!w) {
            return;
        }
        // Throttle and query are stopped at once, so neither feeds the controller while its
        // release waits for the main loop.
        w->throttle.cancel();
        w->query.cancel();
        // Controller, listen callback and watch own one another in a ring. Moving the controller
        // into a local that dies at once breaks it, and the last w then frees the watch.
        runOnMain(
            [w] { StreamController<AiEmbeddingIndexStatus> dropped(std::move(w->controller)); });
    });
    return watch->controller.stream();
}

Task<RemainingByTier> AiRetrievalIndexRepository::remainingByTier() {
    // The join serves the tier expression. LEFT keeps entries that have no thought row, and the
    // source_type test stops an entry of another kind with id 12 from picking up thought 12.
    auto pending = db_.customSelect(
        "SELECT " + store::tierPrioritySql() +
            " AS tier_priority, COUNT(*) AS remaining FROM ai_retrieval_entries e LEFT JOIN "
            "thoughts t ON e.source_type = 'thought' AND t.id = CAST(e.source_entity_id AS "
            "INTEGER) WHERE e.deleted = 0 AND " +
            store::entryNotUpToDateSql() + " GROUP BY tier_priority",
        store::statusArgs());
    const auto found = co_await std::move(pending);
    // GROUP BY returns no row for a tier with nothing left, so each tier starts at 0 here.
    RemainingByTier out{{AiRetrievalIndexTier::normal, 0},
                        {AiRetrievalIndexTier::sensitive, 0},
                        {AiRetrievalIndexTier::archived, 0}};
    for (const auto& row : found) {
        out[tierFromPriority(rows::integer(row, "tier_priority"))] +=
            rows::integer(row, "remaining");
    }
    co_return out;
}

}  // namespace kestrova::retrieval
