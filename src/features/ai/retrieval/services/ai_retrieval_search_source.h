// The reads a hybrid search runs: the keyword queries over the notes' full-text index, the
// recent titled notes of the fuzzy fallback, and the semantic candidates and hits. The index
// repository answers them from the database; tests answer them with fakes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/retrieval/models/ai_retrieval_hit.h"
#include "features/ai/retrieval/models/ai_retrieval_snapshot.h"
#include "features/ai/retrieval/services/semantic_scan.h"

namespace kestrova::retrieval {

// The best similarity of one entry and the chunk that gave it.
struct AiSemanticEntryScore {
    std::string entryKey;
    std::string chunkKey;
    double score = 0.0;
};

class AiRetrievalSearchSource {
  public:
    virtual ~AiRetrievalSearchSource() = default;

    // Title and full-text hits, one per entry key, best first.
    virtual Task<std::vector<AiRetrievalHit>> keywordSearch(SearchVisibility flags,
                                                            std::string query, int limit,
                                                            bool relaxToOr) = 0;
    // Notes with a non-blank title, newest change first.
    virtual Task<std::vector<AiRetrievalSourceSnapshot>> titledThoughtSnapshots(
        SearchVisibility flags, int limit) = 0;
    // For each word, the full-text index's word that it is a typo of (none when the word is in
    // the index itself, or no index word lies within a typo of it). Sources without an index of
    // words know none.
    virtual Task<std::vector<std::optional<std::string>>> typoCorrections(
        std::vector<std::string> words) {
        co_return std::vector<std::optional<std::string>>(words.size());
    }
    virtual Task<AiSemanticCandidates> semanticCandidates(SearchVisibility flags) = 0;
    // Hits for the given entries, by similarity descending.
    virtual Task<std::vector<AiRetrievalHit>> semanticHits(std::vector<AiSemanticEntryScore> scores,
                                                           std::string query) = 0;
};

}  // namespace kestrova::retrieval
