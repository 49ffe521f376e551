// What the controller hands a reply run besides the request text: the user message's
// attachments, the earlier messages and the turn's settings. The run itself only passes them on
// and reads them through ai_chat_turn_inputs_access.h, so it compiles apart from the runtime's
// model headers.
#pragma once

#include <vector>

#include "features/ai/chat/application/ai_chat_turn_inputs_access.h"
#include "features/ai/chat/models/ai_chat_model_settings.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"
#include "features/ai/runtime/services/local_ai_service.h"

namespace kestrova::ai {

struct AiChatTurnInputs {
    std::vector<AiIngestedAttachment> attachments;
    std::vector<LocalAiChatMessage> history;
    AiChatModelSettings settings;
};

}  // namespace kestrova::ai
