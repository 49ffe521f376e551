// The chat's model choice for one reply, handed to the reply engine as plain model facts.
#pragma once

#include <string>

#include "features/ai/chat/application/ai_chat_model_facts.h"
#include "features/ai/chat/services/ai_chat_model_resolution.h"

namespace kestrova::ai {

AiChatModelFacts modelFactsOf(const LocalChatModel& model);
// chooseChatRunModel with the fallback's progress line carried in the result (the reply run
// records it); the sources' own fallback hook is not called.
Task<AiChatModelChoiceFacts> chooseReplyModelFacts(ChatRunModelSources sources,
                                                   std::string modelId);

}  // namespace kestrova::ai
