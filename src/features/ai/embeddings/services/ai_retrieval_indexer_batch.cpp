// One batch of the background indexer: claim, prepare (deletes and foreign-space jobs), embed
// and commit, each job under its own failure guard.
#include <chrono>
#include <stdexcept>

#include "core/log/debug_log.h"
#include "features/ai/embeddings/services/ai_retrieval_background_coordinator.h"
#include "features/ai/embeddings/services/retrieval_job_payload.h"

namespace kestrova::embeddings {
namespace {

// A claimed job with its parsed payload. Its position in the batch also identifies its text,
// result, commit item and outcome.
struct BatchItem {
    retrieval::AiRetrievalJob job;
    AiRetrievalJobPayload payload;
};

void debugLine(const std::string& line) {
    debugLog(line, "RETRIEVAL");
}

// Uses the steady clock, so a change of the system time cannot distort the figure; fractions are
// cut off, so 1.9 ms gives 1.
std::int64_t msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace

// counts belongs to the frame of pass(), which awaits this task, so the pointer stays valid across
// the suspensions here.
Task<void> AiRetrievalBackgroundCoordinator::work(PassCounts* counts) {
    auto& repo = *in_.repository;
    const retrieval::AiEmbeddingSpace& space = retrieval::currentEmbeddingSpace();
    auto claiming = repo.claimPendingJobs(kBatchSize);
    const std::vector<retrieval::AiRetrievalJob> claimed = co_await std::move(claiming);

    // Prepare in one transaction: foreign-space jobs go, delete jobs remove their entry's chunks,
    // unreadable payloads fail; everything else joins the batch.
    std::vector<BatchItem> batch;
    std::vector<retrieval::AiJobPreparation> preparations;
    using Kind = retrieval::AiJobPreparation::Kind;
    for (const retrieval::AiRetrievalJob& job : claimed) {
        try {
            AiRetrievalJobPayload payload = readJobPayload(job.payload);
            // The space and version are checked for everything but deletes: a delete made under
            // another embedding space still has to remove its entry, while a vector for that space
            // would be of no use.
            if (payload.operation != "delete" &&
                (payload.embeddingSpaceId != space.id || payload.embeddingVersion != 1)) {
                preparations.push_back({Kind::discard, job.id, job.entryKey, {}});
            } else if (payload.operation == "delete") {
                preparations.push_back({Kind::deleteEntry, job.id, job.entryKey, {}});
            } else {
                batch.push_back({job, std::move(payload)});
            }
        } catch (const std::exception& e) {
            // Caught per job, so one unreadable payload does not stop the others from being
            // sorted.
            preparations.push_back({Kind::fail, job.id, job.entryKey, e.what()});
        }
    }
    if (!preparations.empty()) {
        auto preparing = repo.applyJobPreparations(preparations);
        const auto outcomes = co_await std::move(preparing);
        // Outcomes are matched to preparations by position; an empty one means success. Deletes
        // and jobs marked as failed both count as processed, since both have been dealt with,
        // while discards are counted apart.
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            if (outcomes[i]) {
                debugLine("AI retrieval background indexing failed: " + *outcomes[i]);
            } else if (preparations[i].kind == Kind::discard) {
                ++counts->discardedNow;
            } else {
                ++counts->processed;
            }
        }
    }

    std::int64_t embedded = 0;
    std::int64_t truncated = 0;
    if (!batch.empty()) {
        const std::size_t n = batch.size();
        std::vector<std::string> texts;
        texts.reserve(n);
        for (const BatchItem& item : batch) {
            // Copied, not moved: the texts are handed to the service, while the batch keeps its
            // payloads for the commit.
            texts.push_back(item.payload.text);
        }
        const auto embedStart = std::chrono::steady_clock::now();
        std::vector<retrieval::AiEmbeddingResult> results;
        std::string batchFailure;
        try {
            auto embedding = in_.embedding->embedTexts(
                std::move(texts), retrieval::AiEmbeddingTask::retrievalDocument);
            results = co_await std::move(embedding);
            // Vectors are paired with jobs by position alone, so a wrong count could store a
            // vector under another job's chunk. It is thrown into the handler below and fails the
            // batch like any other embedding error.
            if (results.size() != n) {
                throw std::logic_error("Embedding batch returned " +
                                       std::to_string(results.size()) + " vectors for " +
                                       std::to_string(n) + " texts.");
            }
        } catch (const std::exception& e) {
            batchFailure = e.what();
            // Drops results that arrived in the wrong number, so the commit step below is skipped.
            results.clear();
        }
        const std::int64_t embedMs = msSince(embedStart);
        if (!batchFailure.empty()) {
            // The marking waits until after the handler because co_await is not allowed inside a
            // catch block. The jobs all get the same message, as the batch was embedded in one
            // call.
            for (const BatchItem& item : batch) {
                auto marking = repo.markJobFailed(item.job.id, batchFailure);
                co_await std::move(marking);
            }
            debugLine("AI retrieval embedding batch failed: " + batchFailure);
        }
        const auto commitStart = std::chrono::steady_clock::now();
        if (!results.empty()) {
            // The whole batch is one transaction; each job keeps its own failure guard.
            std::vector<retrieval::AiEmbeddingCommitItem> items;
            items.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                const BatchItem& item = batch[i];
                retrieval::AiEmbeddingResult& result = results[i];
                retrieval::AiEmbeddingCommitItem commit;
                commit.jobId = item.job.id;
                commit.entryKey = item.job.entryKey;
                // The payload's chunk key wins, and the job's own key fills in when the payload
                // has none.
                const std::optional<std::string> chunkKey =
                    item.payload.chunkKey ? item.payload.chunkKey : item.job.chunkKey;
                // A job that cannot be stored still gets an item, carrying a failure text. Leaving
                // it out would shift the positions, and the outcome loop would read the truncated
                // flag of the wrong result.
                if (result.vector.empty()) {
                    commit.failure =
                        "Embedding runtime returned an empty vector for " + item.job.entryKey + ".";
                } else if (!chunkKey) {
                    commit.failure = "An upsert job for " + item.job.entryKey + " names no chunk.";
                } else {
                    commit.chunkKey = *chunkKey;
                    commit.vector = std::move(result.vector);
                    commit.spaceId = item.payload.embeddingSpaceId;
                    commit.version = item.payload.embeddingVersion;
                    commit.tokenCount = result.tokenCount;
                    commit.truncated = result.truncated;
                    commit.keptCharacters = result.keptCharacters;
                }
                items.push_back(std::move(commit));
            }
            auto committing = repo.commitEmbeddings(std::move(items));
            const auto outcomes = co_await std::move(committing);
            for (std::size_t i = 0; i < outcomes.size(); ++i) {
                if (outcomes[i]) {
                    debugLine("AI retrieval background indexing failed: " + *outcomes[i]);
                    continue;
                }
                ++counts->processed;
                ++embedded;
                // Counted after a successful commit only, so truncated cannot exceed embedded.
                // Moving the vector out earlier left this flag intact.
                if (results[i].truncated) {
                    ++truncated;
                }
            }
        }
        if (embedded > 0) {
            // n is the size of the batch, including jobs whose commit failed; the commit time also
            // covers building the items.
            debugLine("[embed] " + std::to_string(n) + " jobs — channel " +
                      std::to_string(embedMs) + " ms, commit " +
                      std::to_string(msSince(commitStart)) + " ms");
        }
        if (embedded > 0 || truncated > 0) {
            // Both counters change in one update, so a reader does not see one without the other.
            update([embedded, truncated](auto& r) {
                r.embeddedThisSession += embedded;
                r.truncatedThisSession += truncated;
            });
        }
    }
    // These are the discards made while preparing this batch; upkeep() has already added its own
    // to the same session total.
    if (counts->discardedNow > 0) {
        update([n = counts->discardedNow](auto& r) { r.discardedThisSession += n; });
    }
}

}  // namespace kestrova::embeddings
