// The reply engine's model choice (AiChatTurnEngineParts::chooseModel) over the app's sources:
// the catalogue entry with its nearest-smaller ready fallback, an Ollama model or the cloud
// model, handed across as plain values.
#pragma once

#include <functional>
#include <string>

#include "core/async/task.h"
#include "features/ai/chat/application/ai_chat_model_facts.h"
#include "features/ai/chat/services/ai_chat_model_resolution.h"

namespace kestrova::ai {

AiChatModelChoiceFacts chosenModelFacts(const ChatRunModelChoice& choice);

// Fails as chooseChatRunModel does; a fallback comes back as its message and details, for the
// run's progress item.
std::function<Task<AiChatModelChoiceFacts>(std::string chatModelId)> chatModelChooser(
    ChatRunModelSources sources);

}  // namespace kestrova::ai
