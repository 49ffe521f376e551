// The retrieval objects of the application container. Search embeddings are unsupported in
// this build: the embedding service is the no-op one, the hybrid search gets none and searches
// by keywords, and the index status is one empty status.
#pragma once

#include <memory>

#include "core/state/providers.h"
#include "features/ai/retrieval/models/ai_embedding.h"
#include "features/ai/retrieval/services/ai_hybrid_retrieval_service.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/ai/retrieval/services/ai_retrieval_source_sync_service.h"

namespace kestrova::retrieval {

extern const Provider<bool> searchEmbeddingsSupportedProvider;
extern const Provider<bool> aiSemanticEmbeddingsEnabledProvider;
extern const Provider<std::shared_ptr<AiEmbeddingService>> aiRetrievalEmbeddingServiceProvider;
extern const Provider<std::shared_ptr<AiRetrievalIndexRepository>>
    aiRetrievalIndexRepositoryProvider;
extern const Provider<std::shared_ptr<AiRetrievalSourceSyncService>>
    aiRetrievalSourceSyncServiceProvider;
extern const Provider<std::shared_ptr<AiTextSearchServiceBase>> aiHybridRetrievalServiceProvider;
extern const StreamProvider<AiEmbeddingIndexStatus> aiEmbeddingIndexStatusProvider;
extern const FutureProvider<RemainingByTier> aiEmbeddingRemainingByTierProvider;

}  // namespace kestrova::retrieval
