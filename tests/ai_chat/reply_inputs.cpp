/*
 * Builds shared turn inputs for tests; a non-empty id replaces the chat model, an empty one keeps
 * the default.
 */
#include "features/ai/chat/application/ai_chat_turn_inputs.h"

namespace kestrova::ai::testing {

std::shared_ptr<const AiChatTurnInputs> makeTurnInputs(std::string modelId) {
    auto inputs = std::make_shared<AiChatTurnInputs>();
    if (!modelId.empty()) {
        inputs->settings.chatModelId = std::move(modelId);
    }
    return inputs;
}

}  // namespace kestrova::ai::testing
