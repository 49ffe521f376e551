/*
 * Chooses between the repository's live watch and a one-value stream; a null repository takes the
 * second path even with embeddings enabled, so a consumer still receives a status.
 */
#include "features/ai/retrieval/providers/index_status_source.h"

#include "core/async/stream_controller.h"

namespace kestrova::retrieval {

Stream<AiEmbeddingIndexStatus> embeddingIndexStatusStream(
    const std::shared_ptr<AiRetrievalIndexRepository>& repository, bool embeddingsEnabled) {
    if (embeddingsEnabled && repository) {
        return repository->watchEmbeddingIndexStatus();
    }
    return streamFromValues(std::vector<AiEmbeddingIndexStatus>{AiEmbeddingIndexStatus{}});
}

}  // namespace kestrova::retrieval
