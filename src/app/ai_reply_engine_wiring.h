// The app's reply engine under every chat session controller: the run coordinator makes each
// controller with the model choice, runtimes, harness and checkpoint rows of the app container,
// and with the memory and note checks a saved reply must pass before it resumes.
#pragma once

#include <string>

#include "core/state/provider_container.h"
#include "features/ai/chat/application/ai_chat_session_ports.h"

namespace kestrova::app {

// Overrides the controllers' ports with replyEnginePorts over the container it is read in.
ProviderOverride aiReplyEngineOverride();

// What one controller (lease owner `executorId`) is made with over `container`.
ai::AiChatSessionPorts replyEnginePorts(ProviderContainer& container,
                                        const std::string& executorId);

}  // namespace kestrova::app
