// The run's model from the chooser's plain values (turn-engine side of the header divide).
#pragma once

#include "features/ai/chat/application/ai_chat_reply_ports.h"
#include "features/ai/chat/services/ai_chat_model_choice.h"

namespace kestrova::ai {

AiChatRunModel toRunModel(const AiChatChosenModel& chosen);

}  // namespace kestrova::ai
