// One batch of the background indexer: claim, prepare (deletes and foreign-space jobs), embed
// and commit, each job under its own failure guard.
#include <chrono>
#include <stdexcept>

#include "core/log/debug_log.h"
#include "features/ai/embeddings/services/ai_retrieval_background_coordinator.h"
#include "features/ai/embeddings/services/retrieval_job_payload.h"

namespace kestrova::embeddings {
namespace {

struct BatchItem {
    retrieval::AiRetrievalJob job;
    AiRetrievalJobPayload payload;
};

void debugLine(const std::string& line) {
    debugLog(line, "RETRIEVAL");
}

std::int64_t msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace

Task<void> AiRetrievalBackgroundCoordinator::work(PassCounts* counts) {
    auto& repo = *in_.repository;
    const retrieval::AiEmbeddingSpace& space = retrieval::currentEmbeddingSpace();
    auto claiming = repo.claimPendingJobs(kBatchSize);
    const std::vector<retrieval::AiRetrievalJob> claimed = co_await std::move(claiming);

    std::vector<BatchItem> batch;
    for (const retrieval::AiRetrievalJob& job : claimed) {
        std::string failure;
        try {
            AiRetrievalJobPayload payload = readJobPayload(job.payload);
            if (payload.operation != "delete" &&
                (payload.embeddingSpaceId != space.id || payload.embeddingVersion != 1)) {
                auto deleting = repo.deleteJob(job.id);
                co_await std::move(deleting);
                ++counts->discardedNow;
            } else if (payload.operation == "delete") {
                auto removing = repo.deleteEntryChunks(job.entryKey);
                co_await std::move(removing);
                auto completing = repo.completeJob(job.id, job.entryKey);
                co_await std::move(completing);
                ++counts->processed;
            } else {
                batch.push_back({job, std::move(payload)});
            }
            continue;
        } catch (const std::exception& e) {
            failure = e.what();
        }
        auto marking = repo.markJobFailed(job.id, failure);
        co_await std::move(marking);
        debugLine("AI retrieval background indexing failed: " + failure);
    }

    std::int64_t embedded = 0;
    std::int64_t truncated = 0;
    if (!batch.empty()) {
        const std::size_t n = batch.size();
        std::vector<std::string> texts;
        texts.reserve(n);
        for (const BatchItem& item : batch) {
            texts.push_back(item.payload.text);
        }
        const auto embedStart = std::chrono::steady_clock::now();
        std::vector<retrieval::AiEmbeddingResult> results;
        std::string batchFailure;
        try {
            auto embedding = in_.embedding->embedTexts(
                std::move(texts), retrieval::AiEmbeddingTask::retrievalDocument);
            results = co_await std::move(embedding);
            if (results.size() != n) {
                throw std::logic_error("Embedding batch returned " +
                                       std::to_string(results.size()) + " vectors for " +
                                       std::to_string(n) + " texts.");
            }
        } catch (const std::exception& e) {
            batchFailure = e.what();
            results.clear();
        }
        const std::int64_t embedMs = msSince(embedStart);
        if (!batchFailure.empty()) {
            for (const BatchItem& item : batch) {
                auto marking = repo.markJobFailed(item.job.id, batchFailure);
                co_await std::move(marking);
            }
            debugLine("AI retrieval embedding batch failed: " + batchFailure);
        }
        const auto commitStart = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < results.size(); ++i) {
            const BatchItem& item = batch[i];
            retrieval::AiEmbeddingResult& result = results[i];
            std::string failure;
            try {
                if (result.vector.empty()) {
                    throw std::logic_error("Embedding runtime returned an empty vector for " +
                                           item.job.entryKey + ".");
                }
                const std::optional<std::string> chunkKey =
                    item.payload.chunkKey ? item.payload.chunkKey : item.job.chunkKey;
                if (!chunkKey) {
                    throw std::logic_error("An upsert job for " + item.job.entryKey +
                                           " names no chunk.");
                }
                auto storing = repo.storeEmbedding(
                    *chunkKey, std::move(result.vector), item.payload.embeddingSpaceId,
                    item.payload.embeddingVersion, result.tokenCount, result.truncated);
                co_await std::move(storing);
                auto completing = repo.completeJob(item.job.id, item.job.entryKey);
                co_await std::move(completing);
                ++counts->processed;
                ++embedded;
                if (result.truncated) {
                    ++truncated;
                    if (result.keptCharacters) {
                        // The tail becomes a chunk of its own with its own job.
                        auto splitting =
                            repo.splitTruncatedChunk(*chunkKey, *result.keptCharacters);
                        (void)co_await std::move(splitting);
                    }
                }
                continue;
            } catch (const std::exception& e) {
                failure = e.what();
            }
            auto marking = repo.markJobFailed(item.job.id, failure);
            co_await std::move(marking);
            debugLine("AI retrieval background indexing failed: " + failure);
        }
        if (embedded > 0) {
            debugLine("[embed] " + std::to_string(n) + " jobs — channel " +
                      std::to_string(embedMs) + " ms, commit " +
                      std::to_string(msSince(commitStart)) + " ms");
        }
        if (embedded > 0 || truncated > 0) {
            update([embedded, truncated](auto& r) {
                r.embeddedThisSession += embedded;
                r.truncatedThisSession += truncated;
            });
        }
    }
    if (counts->discardedNow > 0) {
        update([n = counts->discardedNow](auto& r) { r.discardedThisSession += n; });
    }
}

}  // namespace kestrova::embeddings
