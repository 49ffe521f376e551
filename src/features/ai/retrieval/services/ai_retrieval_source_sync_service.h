// AiRetrievalSourceSyncService: one bounded pass that writes stale notes and finished chat
// messages into the retrieval index and marks entries whose source is gone as deleted.
#pragma once

#include <cstdint>
#include <memory>

#include "core/async/task.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"

namespace kestrova::retrieval {

class AiRetrievalSourceSyncService {
  public:
    explicit AiRetrievalSourceSyncService(std::shared_ptr<AiRetrievalIndexRepository> repository)
        : repository_(std::move(repository)) {}

    // Entries written plus entries marked deleted.
    Task<std::int64_t> syncOnce(int thoughtLimit = 100, int chatLimit = 100, int deleteLimit = 100);

  private:
    std::shared_ptr<AiRetrievalIndexRepository> repository_;
};

}  // namespace kestrova::retrieval
