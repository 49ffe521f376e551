// The text a conversation-title prompt is given of a message.
#pragma once

#include <string>
#include <string_view>

namespace kestrova::ai {

// Trimmed, at most 1200 characters and "…".
std::string clipForTitlePrompt(std::string_view text);

}  // namespace kestrova::ai
