// The thinking levels of a chat turn and their wire names; kept apart so the chat settings and the
// turn engine share one definition.
#pragma once

#include <optional>
#include <string_view>

namespace kestrova::ai {

enum class AiThinkingLevel { off, on, low, medium, high, xhigh, max };
std::string_view thinkingLevelName(AiThinkingLevel level);
// A level from its wire name; anything else gives none.
std::optional<AiThinkingLevel> tryParseThinkingLevel(std::string_view value);

}  // namespace kestrova::ai
