// The embedding job queue: claim by priority then age, complete, fail, retry after 120 s,
// reclaim stuck jobs after 120 s, purge completed jobs after six hours.
#include "features/ai/retrieval/models/ai_embedding.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/ai/retrieval/services/index_store_session.h"
#include "features/ai/retrieval/services/retrieval_rows.h"

namespace kestrova::retrieval {
namespace {

constexpr std::string_view kJobs = "ai_retrieval_jobs";
// Shared by requeueFailedJobs and resetStuckJobs: changing it moves both the wait before a failed
// job is tried again and the time a running job may go without an update.
constexpr std::int64_t kRetryAfterSeconds = 120;
constexpr std::int64_t kPurgeAfterSeconds = 21600;

AiRetrievalJob jobFromRow(const db::ResultRow& row) {
    // The values are matched to the job's fields by position, so this order must follow the
    // struct's declaration.
    return {rows::integer(row, "id"),
            rows::text(row, "entry_key"),
            rows::optionalText(row, "chunk_key"),
            rows::text(row, "payload"),
            rows::text(row, "operation"),
            rows::integer(row, "priority"),
            rows::text(row, "status"),
            rows::optionalText(row, "error_message"),
            rows::utc(row, "created_at"),
            rows::utc(row, "updated_at")};
}

// Shared by the peek and the claim, so both agree on what comes next. The id settles ties within
// one second: jobs 7 and 8 with priority 1 and the same time come out as 7, 8, and an older job 5
// with priority 0 follows them.
constexpr const char* kPendingOrder =
    "SELECT * FROM ai_retrieval_jobs WHERE status = 'pending' ORDER BY priority DESC, "
    "created_at ASC, id ASC LIMIT ?";

}  // namespace

// Only looks: the job stays pending, and a second call can return the same one. Taking work goes
// through claimPendingJobs.
Task<std::optional<AiRetrievalJob>> AiRetrievalIndexRepository::nextPendingJob() {
    auto pending = db_.customSelect(kPendingOrder, {std::int64_t{1}});
    const auto found = co_await std::move(pending);
    if (found.empty()) {
        co_return std::nullopt;
    }
    co_return jobFromRow(found.front());
}

Task<std::int64_t> AiRetrievalIndexRepository::countPendingJobs() {
    auto pending =
        db_.customSelect("SELECT COUNT(*) AS c FROM ai_retrieval_jobs WHERE status = 'pending'");
    const auto found = co_await std::move(pending);
    // COUNT without GROUP BY yields one row even for an empty table, so front() always exists.
    co_return rows::integer(found.front(), "c");
}

Task<std::vector<AiRetrievalJob>> AiRetrievalIndexRepository::claimPendingJobs(int limit) {
    // SQLite reads a negative LIMIT as no limit, so without this check -1 would claim the whole
    // queue.
    if (limit < 1) {
        co_return std::vector<AiRetrievalJob>{};
    }
    const std::int64_t now = rows::seconds(clock_());
    // Reading and marking share one transaction, so no other write can take the same jobs in
    // between. The returned jobs are built before the update and still show status pending and
    // their old updated_at.
    auto pending = db_.derivedWork().transaction([limit, now](db::Session& s) {
        std::vector<AiRetrievalJob> jobs;
        // The time comes first because its placeholder stands before the id list. Three jobs make
        // four arguments but three id placeholders.
        std::vector<db::SqlValue> args{now};
        for (const auto& row : s.select(kPendingOrder, {std::int64_t{limit}})) {
            jobs.push_back(jobFromRow(row));
            args.emplace_back(jobs.back().id);
        }
        if (!jobs.empty()) {
            rows::write(s,
                        "UPDATE ai_retrieval_jobs SET status = 'running', error_message = NULL, "
                        "updated_at = ? WHERE status = 'pending' AND id IN (" +
                            rows::placeholders(jobs.size()) + ")",
                        args, kJobs);
        }
        return jobs;
    });
    co_return co_await std::move(pending);
}

Task<void> AiRetrievalIndexRepository::completeJob(std::int64_t jobId, std::string entryKey) {
    const std::int64_t now = rows::seconds(clock_());
    // One transaction, so the entry is not stamped as indexed while its job remains open, nor the
    // other way round.
    auto pending = db_.derivedWork().transaction([jobId, entryKey, now](db::Session& s) {
        rows::write(s,
                    "UPDATE ai_retrieval_jobs SET status = 'complete', updated_at = ? WHERE id = ?",
                    {now, jobId}, kJobs);
        rows::write(s,
                    "UPDATE ai_retrieval_entries SET indexed_at = ?, updated_at = ? WHERE "
                    "entry_key = ?",
                    {now, now, entryKey}, "ai_retrieval_entries");
    });
    co_await std::move(pending);
}

Task<void> AiRetrievalIndexRepository::markJobFailed(std::int64_t jobId, std::string error) {
    const std::int64_t now = rows::seconds(clock_());
    auto pending = db_.derivedWork().run([jobId, error, now](db::Session& s) {
        // The new updated_at starts the wait that requeueFailedJobs measures, so failing again
        // starts it afresh.
        rows::write(s,
                    "UPDATE ai_retrieval_jobs SET status = 'failed', error_message = ?, "
                    "updated_at = ? WHERE id = ?",
                    {error, now, jobId}, kJobs);
    });
    co_await std::move(pending);
}

Task<void> AiRetrievalIndexRepository::deleteJob(std::int64_t jobId) {
    auto pending = db_.derivedWork().run([jobId](db::Session& s) {
        rows::write(s, "DELETE FROM ai_retrieval_jobs WHERE id = ?", {jobId}, kJobs,
                    db::UpdateKind::remove);
    });
    co_await std::move(pending);
}

Task<void> AiRetrievalIndexRepository::deleteEntryChunks(std::string entryKey) {
    // Not tied to a job's status: completeJob is a transaction of its own, whereas
    // applyJobPreparations deletes and completes in one.
    auto pending = db_.derivedWork().transaction(
        [entryKey](db::Session& s) { store::deleteEntryChunks(s, entryKey); });
    co_await std::move(pending);
}

// Puts the longest-failed jobs back first, at most limit of them, and returns how many. At now =
// 1000 the bound is 880: a job that failed at 879 goes back, one that failed at 880 waits. No
// attempts are counted here, so a job that keeps failing keeps returning.
Task<std::int64_t> AiRetrievalIndexRepository::requeueFailedJobs(int limit) {
    const std::int64_t now = rows::seconds(clock_());
    auto pending = db_.derivedWork().transaction([limit, now](db::Session& s) -> std::int64_t {
        std::vector<db::SqlValue> args{now};
        for (const auto& row :
             s.select("SELECT id FROM ai_retrieval_jobs WHERE status = 'failed' AND updated_at "
                      "< ? ORDER BY updated_at ASC LIMIT ?",
                      {now - kRetryAfterSeconds, std::int64_t{limit}})) {
            args.emplace_back(rows::integer(row, "id"));
        }
        // Only the time is in the list, so no job was due. The same offset explains the size() - 1
        // below.
        if (args.size() == 1) {
            return 0;
        }
        rows::write(s,
                    "UPDATE ai_retrieval_jobs SET status = 'pending', error_message = NULL, "
                    "updated_at = ? WHERE id IN (" +
                        rows::placeholders(args.size() - 1) + ")",
                    args, kJobs);
        return static_cast<std::int64_t>(args.size() - 1);
    });
    co_return co_await std::move(pending);
}

// The claim sets updated_at, so the age counts from there: a job claimed at 1000 and not updated
// since goes back once now reaches 1121. Returns what the update reports.
Task<std::int64_t> AiRetrievalIndexRepository::resetStuckJobs() {
    const std::int64_t now = rows::seconds(clock_());
    auto pending = db_.derivedWork().run([now](db::Session& s) {
        return rows::write(s,
                           "UPDATE ai_retrieval_jobs SET status = 'pending', error_message = "
                           "NULL, updated_at = ? WHERE status = 'running' AND updated_at < ?",
                           {now, now - kRetryAfterSeconds}, kJobs);
    });
    co_return co_await std::move(pending);
}

Task<std::int64_t> AiRetrievalIndexRepository::purgeCompletedJobs() {
    const std::int64_t now = rows::seconds(clock_());
    // Age counts from completion, not creation: a job completed at 10000 goes once now passes
    // 31600. Failed jobs stay, since they can still be requeued.
    auto pending = db_.derivedWork().run([now](db::Session& s) {
        return rows::write(s,
                           "DELETE FROM ai_retrieval_jobs WHERE status = 'complete' AND "
                           "updated_at < ?",
                           {now - kPurgeAfterSeconds}, kJobs, db::UpdateKind::remove);
    });
    co_return co_await std::move(pending);
}

Task<std::int64_t> AiRetrievalIndexRepository::purgeForeignSpaceJobs() {
    // With embeddings off the queue is left as it is.
    if (!enabled_) {
        co_return 0;
    }
    auto pending = db_.derivedWork().run([](db::Session& s) {
        const auto& space = currentEmbeddingSpace();
        // IS NOT treats a missing field as different, where != would give NULL and keep the row.
        // So a payload of {} counts as an upsert without a space and is removed, while
        // {"operation":"delete"} stays, because a deletion needs no vector and holds in whichever
        // space. Running jobs are removed as well as pending ones.
        return rows::write(
            s,
            "DELETE FROM ai_retrieval_jobs WHERE status IN ('pending', 'running') AND "
            "COALESCE(json_extract(payload, '$.operation'), 'upsert') != 'delete' AND "
            "(json_extract(payload, '$.embeddingSpaceId') IS NOT ? OR "
            "json_extract(payload, '$.embeddingVersion') IS NOT ?)",
            {space.id, std::int64_t{space.version}}, kJobs, db::UpdateKind::remove);
    });
    co_return co_await std::move(pending);
}

}  // namespace kestrova::retrieval
