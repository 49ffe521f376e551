#include "features/ai/chat/presentation/send/ai_chat_thought_drafts.h"

#include "notes/repositories/thoughts_repository.h"

namespace kestrova::ai {

Task<std::int64_t> AiRepositoryDraftPersistence::createThought(std::string markdown,
                                                               std::optional<std::int64_t> riverId,
                                                               std::string title) {
    auto thoughts = thoughts_;
    notes::NewThoughtFields fields;
    fields.body = std::move(markdown);
    fields.riverId = riverId;
    auto creating = thoughts->create(std::move(title), std::move(fields));
    co_return co_await std::move(creating);
}

}  // namespace kestrova::ai
