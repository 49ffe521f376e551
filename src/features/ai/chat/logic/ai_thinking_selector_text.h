// The texts of the composer's thinking pill: the level's label, the intelligence figure of the
// option that level runs, and the tooltip and accessible name made from them.
#pragma once

#include <string>
#include <string_view>

#include "features/ai/harness/common/ai_thinking.h"

namespace kestrova::ai {

// "No thinking", "Thinking", "Low", "Medium", "High", "Extra high", "Max".
std::string_view thinkingSelectorLabel(AiThinkingLevel level);

struct AiThinkingSelectorText {
    std::string label;
    std::string figure;  // the rating's percent, "—" when it has no score
    std::string tooltip;
    std::string accessibleName;
};

AiThinkingSelectorText thinkingSelectorText(const AiThinkingOptions& options,
                                            AiThinkingLevel level);

}  // namespace kestrova::ai
