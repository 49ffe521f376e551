// The model a reply runs on, in plain terms both sides can include: the chat's model choice
// (with the runtime's catalogue types) fills it, the turn engine's side reads it.
#pragma once

#include <optional>
#include <string>

namespace kestrova::ai {

struct AiChatModelFacts {
    std::string id;
    std::string displayName;
    int contextTokens = 4096;
    int maxContextTokens = 4096;
    int maxOutputTokens = 1024;
    bool supportsThinking = false;
    bool thinkingOptional = false;
    bool supportsImages = false;
    std::optional<int> ratingScore;
    std::optional<int> ratingWithoutThinkingScore;
    std::optional<double> parameterBillions;
};

struct AiChatModelChoiceFacts {
    // Set for a cloud run.
    std::optional<std::string> cloudModelId;
    bool ollama = false;
    AiChatModelFacts model;
    std::optional<int> deviceContextSize;
    std::optional<std::string> fallbackMessage;
    std::optional<std::string> fallbackDetails;
};

}  // namespace kestrova::ai
