/*
 * Estimates prompt sizes by adding up countText over the parts of a request and over the function
 * definitions offered with it. Both runtime entry points share one sum and differ in whether the
 * decision instructions count.
 */
#include "features/ai/harness/tools/ai_token_estimator.h"

#include <algorithm>

#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {
namespace {

int estimate(const AiPromptEstimateInput& request, const AiFunctionSet* functionSet,
             bool withDecisions) {
    int tokens = AiTokenEstimator::countText(request.systemInstruction);
    if (withDecisions && request.decisionInstructions) {
        tokens += AiTokenEstimator::countText(*request.decisionInstructions);
    }
    tokens += AiTokenEstimator::countText(request.prompt);
    for (const auto& content : request.historyContents) {
        // Each history entry costs a flat 8 more than its text, even when it is empty.
        tokens += AiTokenEstimator::countText(content) + 8;
    }
    // Both the set and its registry may be absent; functions then add nothing.
    if (functionSet && functionSet->registry) {
        for (const auto& definition : functionSet->registry->definitions()) {
            tokens += AiTokenEstimator::countText(definition.description) +
                      AiTokenEstimator::countText(jsonTextForEstimate(definition.parameters));
        }
    }
    return tokens;
}

}  // namespace

int AiTokenEstimator::countText(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    // Pieces between runs of white space; a run at either end leaves an empty piece.
    long long pieces = 1;
    bool inRun = false;
    for (std::size_t at = 0; at < text.size();) {
        const text::DecodedCodePoint point = text::decodeUtf8At(text, at);
        const bool space = point.valid && text::isJsWhitespace(point.codePoint);
        // Only the first character of a run starts a new piece, so two spaces separate words just
        // as one does.
        if (space && !inRun) {
            ++pieces;
        }
        inRun = space;
        at += point.size;
    }
    const auto units = static_cast<long long>(textUnits(text));
    const long long byCharacters = (units + 3) / 4;
    // Adding 9 before dividing by 10 rounds up in whole numbers, as the 3 does for quarters. "a b
    // c d" has 7 characters and 4 pieces: 10 / 4 = 2 and 61 / 10 = 6, so it counts 6.
    const long long byWords = (pieces * 13 + 9) / 10;
    return static_cast<int>(std::max({byCharacters, byWords, 1LL}));
}

int estimateOllamaPromptTokens(const AiPromptEstimateInput& request,
                               const AiFunctionSet* functionSet) {
    return estimate(request, functionSet, true);
}

int estimateLlamaCppPromptTokens(const AiPromptEstimateInput& request,
                                 const AiFunctionSet* functionSet) {
    return estimate(request, functionSet, false);
}

}  // namespace kestrova::ai
