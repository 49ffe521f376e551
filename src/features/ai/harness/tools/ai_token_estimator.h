// Token estimates without a tokenizer: a text counts the larger of a quarter of its characters
// and 1.3 per whitespace-separated piece. The prompt estimates size the tool loop's budget for
// the Ollama and llama.cpp runtimes before any function result is added.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/harness/tools/ai_function_budget.h"

namespace kestrova::ai {

class AiTokenEstimator {
  public:
    // 0 for the empty text; else max(ceil(characters / 4), ceil(pieces × 1.3)), at least 1.
    static int countText(std::string_view text);
};

// What of a generate request the prompt estimates read.
struct AiPromptEstimateInput {
    std::string systemInstruction;
    // The decision-line instructions of the request (Ollama only); none without decisions.
    std::optional<std::string> decisionInstructions;
    std::string prompt;
    std::vector<std::string> historyContents;
};

int estimateOllamaPromptTokens(const AiPromptEstimateInput& request,
                               const AiFunctionSet* functionSet);
int estimateLlamaCppPromptTokens(const AiPromptEstimateInput& request,
                                 const AiFunctionSet* functionSet);

}  // namespace kestrova::ai
