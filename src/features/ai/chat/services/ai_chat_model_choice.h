// The model a reply runs on, in plain values both sides of the header divide can read: the
// chooser (runtime side: catalogue, integrity, Ollama) fills it, the reply engine (turn-engine
// side) turns it into the run's model.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"

namespace kestrova::ai {

struct AiChatRatingFacts {
    std::optional<int> score;
    std::string evidence = "unrated";  // "unrated", "estimated", "derived", "supported"
    std::string date;
};

struct AiChatChosenModel {
    // Set for a cloud run; the on-device entry below then stands in for device decisions.
    std::optional<std::string> cloudModelId;
    bool ollama = false;
    std::string id;
    std::string displayName;
    int contextTokens = 0;
    int maxContextTokens = 0;
    int maxOutputTokens = 0;
    bool supportsThinking = false;
    bool thinkingOptional = false;
    bool supportsImages = false;
    AiChatRatingFacts rating;
    AiChatRatingFacts ratingWithoutThinking;
    std::optional<double> parameterBillions;
    std::optional<int> deviceContextSize;
    // A nearest-smaller fallback: the progress item's message and details.
    std::optional<std::string> fallbackMessage;
    std::optional<std::string> fallbackDetails;
};

// Holds what the choice reads of the app (ai_chat_model_chooser.h).
class AiChatModelChooser;

// Fails as chooseChatRunModel does (cloud model without cloud AI, no ready on-device model).
Task<AiChatChosenModel> chooseChatModel(std::shared_ptr<AiChatModelChooser> chooser,
                                        std::string modelId);

}  // namespace kestrova::ai
