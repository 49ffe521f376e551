#include "features/ai/chat/application/ai_chat_turn_inputs.h"

namespace kestrova::ai {

std::string chatModelIdOf(const AiChatTurnInputs& inputs) {
    return inputs.settings.chatModelId;
}

nlohmann::ordered_json settingsJsonOf(const AiChatTurnInputs& inputs) {
    return inputs.settings.toJson();
}

bool hasAttachments(const AiChatTurnInputs& inputs) {
    return !inputs.attachments.empty();
}

}  // namespace kestrova::ai
