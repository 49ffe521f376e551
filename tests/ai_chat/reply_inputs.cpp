#include "features/ai/chat/application/ai_chat_turn_inputs.h"

namespace kestrova::ai::testing {

std::shared_ptr<const AiChatTurnInputs> makeTurnInputs() {
    return std::make_shared<AiChatTurnInputs>();
}

}  // namespace kestrova::ai::testing
