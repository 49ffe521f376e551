// A model runtime session of the app (on-device, Ollama or cloud) as the chat's turn service
// reaches it.
#pragma once

#include <memory>

#include "features/ai/chat/application/ai_chat_runtime_bridge.h"
#include "features/ai/runtime/services/local_ai_service.h"

namespace kestrova::ai {

AiChatRuntime chatRuntimeOver(std::shared_ptr<LocalAiService> service);
LocalAiGenerateRequest localRequestOf(AiChatGenerateFacts facts);

}  // namespace kestrova::ai
