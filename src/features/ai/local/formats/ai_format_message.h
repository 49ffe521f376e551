// The conversation as a GGUF chat format sees it (messages with roles, reasoning and function
// calls), the functions it may offer, and the split of raw model output into visible text,
// reasoning and calls.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/ai/local/functions/ai_function_types.h"

namespace kestrova::ai {

enum class AiFormatRole { system, user, assistant, tool };

struct AiFormatMessage {
    AiFormatRole role = AiFormatRole::user;
    std::string content;
    std::optional<std::string> reasoning;   // an assistant turn's reasoning
    std::vector<AiFunctionCall> toolCalls;  // assistant turns only
};

// Raw model text split into what the user sees, the model's reasoning and its function calls.
struct AiFilteredOutput {
    std::string text;
    std::string reasoning;
    std::vector<AiFunctionCall> calls;

    // This output followed by `later`.
    AiFilteredOutput merge(const AiFilteredOutput& later) const;
    bool empty() const { return text.empty() && reasoning.empty() && calls.empty(); }
};

}  // namespace kestrova::ai
