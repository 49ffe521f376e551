// What the turn engine reads of an on-device chat model: its windows, thinking support,
// ratings and size. The model catalogue's entries convert to this.
#pragma once

#include <optional>
#include <string>

#include "features/ai/harness/common/ai_model_rating.h"

namespace kestrova::ai {

struct AiTurnModel {
    std::string id;
    std::string displayName;
    int contextTokens = 4096;
    int maxContextTokens = 4096;
    int maxOutputTokens = 1024;
    bool supportsThinking = false;
    bool thinkingOptional = false;
    bool supportsImages = false;
    AiModelRating rating;
    AiModelRating ratingWithoutThinking;
    std::optional<double> parameterBillions;  // none when the size is not known
};

}  // namespace kestrova::ai
