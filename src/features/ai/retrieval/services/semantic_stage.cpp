// The semantic half of a search: embed the query, compare it with the stored chunk vectors on
// a worker, keep each entry's best chunk. Every failure gives an empty result.
#include <unordered_map>

#include "core/async/worker_pool.h"
#include "core/log/debug_log.h"
#include "features/ai/retrieval/services/ai_hybrid_retrieval_service.h"

namespace kestrova::retrieval {

// The query is taken by value so that the coroutine frame owns it across the suspensions.
Task<HitList> AiHybridRetrievalService::semanticStage(std::string query, SearchVisibility flags) {
    if (!embedding_) {
        co_return HitList{};
    }
    try {
        // The wait is skipped when the model is already loaded; a false answer from it ends the
        // stage.
        if (!embedding_->isModelLoaded() && !co_await readinessWait()) {
            co_return HitList{};
        }
        std::vector<float> queryVector;
        try {
            queryVector = co_await embedding_->embedQuery(query, AiEmbeddingTask::retrievalQuery);
        } catch (...) {
            // A failed embedding ends the stage without the log line that the outer handler
            // writes.
            co_return HitList{};
        }
        if (queryVector.empty()) {
            co_return HitList{};
        }
        AiSemanticCandidates candidates = co_await source_->semanticCandidates(flags);
        // The dot product needs equal lengths, so stored vectors of another dimension than the
        // query's give no hits.
        if (candidates.isEmpty() ||
            queryVector.size() != static_cast<std::size_t>(candidates.dimension)) {
            co_return HitList{};
        }
        // Only the vectors are moved out. The key lists stay in candidates, because match.index is
        // looked up there after the scan.
        AiSemanticScanRequest request{std::move(queryVector), std::move(candidates.vectors),
                                      candidates.dimension, kSemanticScanKeep};
        // The closure owns the request, so the worker reads nothing from this coroutine's frame.
        auto scan = runOnWorker(
            [request = std::move(request)] { return scoreSemanticCandidates(request); });
        const auto matches = co_await std::move(scan);
        std::vector<AiSemanticEntryScore> best;
        std::unordered_map<std::string, std::size_t> byEntry;
        for (const auto& match : matches) {
            if (match.index >= candidates.entryKeys.size()) {
                continue;
            }
            const std::string& entry = candidates.entryKeys[match.index];
            // best.size() is the slot a new entry is about to take; an index stays valid while
            // best grows. Matches come best first, so chunks of A at 0.9, B at 0.8 and A at 0.7
            // leave A at 0.9 and B at 0.8.
            auto [it, inserted] = byEntry.try_emplace(entry, best.size());
            if (inserted) {
                best.push_back({entry, candidates.chunkKeys[match.index], match.score});
            } else if (match.score > best[it->second].score) {
                best[it->second].score = match.score;
                best[it->second].chunkKey = candidates.chunkKeys[match.index];
            }
        }
        // best is in falling score order, so the cut drops the weakest entries. The scan keeps 400
        // chunks for 100 entries because several chunks may belong to one entry.
        if (best.size() > kSemanticHitLimit) {
            best.resize(kSemanticHitLimit);
        }
        HitList hits = co_await source_->semanticHits(std::move(best), query);
        if (hits.size() > kSemanticHitLimit) {
            hits.resize(kSemanticHitLimit);
        }
        co_return hits;
    } catch (...) {
        debugLog("Semantic retrieval stage failed: " + describeError(std::current_exception()),
                 "RETRIEVAL");
        co_return HitList{};
    }
}

}  // namespace kestrova::retrieval
