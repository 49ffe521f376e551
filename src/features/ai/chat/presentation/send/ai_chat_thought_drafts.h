// Drafts the user saves become notes through the thoughts repository (the synced-row
// bookkeeping, activity and recap counters of any new note).
#pragma once

#include <memory>

#include "features/ai/chat/services/ai_draft_service.h"

namespace kestrova::notes {
class ThoughtsRepository;
}

namespace kestrova::ai {

class AiRepositoryDraftPersistence : public AiDraftPersistence {
  public:
    explicit AiRepositoryDraftPersistence(std::shared_ptr<notes::ThoughtsRepository> thoughts)
        : thoughts_(std::move(thoughts)) {}
    Task<std::int64_t> createThought(std::string markdown, std::optional<std::int64_t> riverId,
                                     std::string title) override;

  private:
    std::shared_ptr<notes::ThoughtsRepository> thoughts_;
};

}  // namespace kestrova::ai
