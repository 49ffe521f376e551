// The index status as the indicator and the details dialog consume it: the repository's
// watched status where search embeddings are enabled, else one empty status.
#pragma once

#include <memory>

#include "core/async/stream.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"

namespace kestrova::retrieval {

Stream<AiEmbeddingIndexStatus> embeddingIndexStatusStream(
    const std::shared_ptr<AiRetrievalIndexRepository>& repository, bool embeddingsEnabled);

}  // namespace kestrova::retrieval
