// The thinking levels a model offers and which one a turn runs with.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "features/ai/harness/common/ai_model_rating.h"
#include "features/ai/harness/common/ai_thinking_level.h"
#include "features/ai/harness/common/ai_turn_model.h"

namespace kestrova::ai {

struct AiThinkingOption {
    AiThinkingLevel level = AiThinkingLevel::off;
    AiModelRating rating;
    bool operator==(const AiThinkingOption&) const = default;
};

struct AiThinkingOptions {
    std::vector<AiThinkingOption> options;  // never empty
    // Should be a level found in options; otherwise optionFor can end at the first option.
    AiThinkingLevel defaultLevel = AiThinkingLevel::off;
    // When false, tierFor gives the full tier whatever the rating; forModel sets it to true.
    bool tieredByRating = false;

    static AiThinkingOptions forModel(const AiTurnModel& model);
    AiThinkingOption optionFor(std::optional<AiThinkingLevel> level) const;
    // Falls back to the default option when no level fits the switch.
    AiThinkingOption optionForThinking(bool enabled) const;
    std::optional<AiHarnessTier> tierFor(const AiThinkingOption& option) const;
};

}  // namespace kestrova::ai
