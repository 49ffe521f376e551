// The tiny random-weight GGUF model behind the llama.cpp runtime, reached the way the chat's
// reply engine reaches a runtime (made apart from the turn engine's headers).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "features/ai/chat/application/ai_chat_model_facts.h"
#include "features/ai/chat/application/ai_chat_runtime_bridge.h"

namespace kestrova::ai::testing {

struct TinyLlama {
    bool available = false;
    AiChatRuntime runtime;
    AiChatModelFacts model;
    std::function<Task<void>()> unload;
};

// Writes the model to `modelFile`; `available` is false when llama.cpp is not in this build.
std::shared_ptr<TinyLlama> startTinyLlama(const std::filesystem::path& modelFile);
// Settings naming the tiny model's catalogue entry, no history, no attachments.
std::shared_ptr<const AiChatTurnInputs> tinyModelInputs();

// The backend stand-in with a signed-in account, whose AI relay answers the next request with
// `events` (JSON texts), and the default cloud model's bridge over it.
struct CloudStandin {
    AiChatRuntime runtime;
    AiChatModelFacts model;
    std::function<std::vector<std::string>()> requestBodies;
    std::shared_ptr<void> keep;
};
std::shared_ptr<CloudStandin> startCloudStandin();
// The stand-in's relay events of a plain reply: its text in two pieces, a provider state item
// and the completion.
void queueCloudReply(CloudStandin& standin, const std::string& first, const std::string& second);
std::shared_ptr<const AiChatTurnInputs> cloudModelInputs();

}  // namespace kestrova::ai::testing
