// The activity notes an on-device reply shows: how the model was loaded and what the prompt
// costs ("context_window"), and for llama.cpp how much of the prompt it had to read anew.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/local/runtime/local_ai_stream_event.h"
#include "features/ai/runtime/models/local_chat_model.h"
#include "kestro_llama/llama_types.h"

namespace kestrova::ai {

// Shortest decimal form with at least one decimal: 0.9, 1.0.
std::string formatReal(double value);

struct LlamaWindowNoteInput {
    LocalChatFormatKind format = LocalChatFormatKind::miniCpm5;
    std::optional<std::int64_t> loadMs;  // none when the model was already loaded
    llama::LlamaLoadedModel loaded;
    std::string displayName;
    int promptEstimate = 0;
    double temperature = 0;
    bool reasoning = false;
    int historyMessages = 0;
    int tools = 0;
};
AiToolActivity llamaWindowActivity(const LlamaWindowNoteInput& input);
AiToolActivity llamaPromptReadActivity(const std::vector<int>& promptReads);

struct LiteRtWindowNoteInput {
    std::string displayName;
    int turnWindow = 0;
    int loadedWindow = 0;
    bool hasBudget = false;
    std::optional<int> budgetWindow;
    double compactionFraction = 0;
    int instructions = 0;
    int history = 0;
    int request = 0;
    int toolDefinitions = 0;
    int historyMessages = 0;
    int tools = 0;
    int reserve = 0;
};
AiToolActivity liteRtWindowActivity(const LiteRtWindowNoteInput& input);

}  // namespace kestrova::ai
