// AiHybridRetrievalService: text search over the user's notes. A pass runs the keyword stage
// and, when an embedding service takes part, the semantic stage next to it, and fuses both.
// Passes queue behind each other (the tail), and a generation counter makes the newest search
// win: a superseded one-shot search gives nullopt, a superseded progressive one stops emitting
// and ends its stream.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "core/async/task.h"
#include "features/ai/retrieval/models/ai_embedding.h"
#include "features/ai/retrieval/services/ai_retrieval_search_source.h"

namespace kestrova::retrieval {

using HitList = std::vector<AiRetrievalHit>;

struct ProgressiveRun;

class AiTextSearchServiceBase {
  public:
    virtual ~AiTextSearchServiceBase() = default;
    // At most `limit` hits, or nullopt when superseded (only with cancelSuperseded).
    virtual Task<std::optional<HitList>> search(std::string query, bool includeArchived,
                                                bool includeSensitive, int limit,
                                                bool cancelSuperseded = true,
                                                bool includeSourceThoughts = true) = 0;
    // Hit lists, each replacing the previous one; the stream ends after the last.
    virtual Stream<HitList> searchProgressive(std::string query, bool includeArchived,
                                              bool includeSensitive, bool includeSourceThoughts,
                                              int limit) = 0;
};

class AiHybridRetrievalService final
    : public AiTextSearchServiceBase,
      public std::enable_shared_from_this<AiHybridRetrievalService> {
  public:
    static constexpr std::chrono::milliseconds kReadinessWait{3000};

    // `embedding` is null where search embeddings are disabled: every search is keyword-only.
    static std::shared_ptr<AiHybridRetrievalService> create(
        std::shared_ptr<AiRetrievalSearchSource> source,
        std::shared_ptr<AiEmbeddingService> embedding = nullptr,
        std::chrono::milliseconds readinessWait = kReadinessWait);

    Task<std::optional<HitList>> search(std::string query, bool includeArchived,
                                        bool includeSensitive, int limit,
                                        bool cancelSuperseded = true,
                                        bool includeSourceThoughts = true) override;
    Stream<HitList> searchProgressive(std::string query, bool includeArchived,
                                      bool includeSensitive, bool includeSourceThoughts,
                                      int limit) override;

    // The stages, exposed for tests and benchmarks.
    Task<HitList> keywordStage(std::string query, SearchVisibility flags, std::size_t n);
    Task<HitList> semanticStage(std::string query, SearchVisibility flags);
    // isReady of the embedding service bounded by the readiness wait; false on error.
    Task<bool> readinessWait();

    std::uint64_t generation() const { return generation_; }

  private:
    AiHybridRetrievalService(std::shared_ptr<AiRetrievalSearchSource> source,
                             std::shared_ptr<AiEmbeddingService> embedding,
                             std::chrono::milliseconds readinessWait);

    Task<HitList> keywordStageHits(std::string query, SearchVisibility flags, std::size_t n);
    Task<HitList> runPass(std::string query, bool trySemantic, SearchVisibility flags, int limit);
    Task<HitList> primaryKeywordSearch(std::string query, SearchVisibility flags, std::size_t n);
    Task<HitList> relaxedKeywordSearch(std::string query, SearchVisibility flags, std::size_t n);
    Task<HitList> fuzzyTitleFallback(std::string query, SearchVisibility flags, std::size_t n);
    // The primary search again with the query's mistyped words read as the index words they
    // are a typo of; its hits are fuzzy and name those words.
    Task<HitList> typoCorrectedSearch(std::string query, SearchVisibility flags, std::size_t n);
    static Task<void> runProgressive(std::shared_ptr<AiHybridRetrievalService> self,
                                     std::shared_ptr<ProgressiveRun> run);
    std::shared_ptr<Completer<void>> takeTail();

    std::shared_ptr<AiRetrievalSearchSource> source_;
    std::shared_ptr<AiEmbeddingService> embedding_;
    std::chrono::milliseconds readinessWait_;
    std::shared_ptr<Completer<void>> tail_;
    std::uint64_t generation_ = 0;
};

// max(limit, clamp(4 × limit, 32, 100)): keyword candidates when fusion follows.
std::size_t semanticCandidateCount(int limit);

}  // namespace kestrova::retrieval
