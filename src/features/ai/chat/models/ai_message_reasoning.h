// How a finished reply was made: the model's thinking text, the turn's steps, how long the reply
// and the thinking took, and what the background review saved later. Stored as JSON in the
// reply's reasoning column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/chat/models/ai_reasoning_step.h"

namespace kestrova::ai {

struct AiMessageReasoning {
    // Longer thinking is kept as its head and tail around a gap marker.
    static constexpr std::size_t kWholeThinkingLimit = 24000;
    static constexpr std::size_t kThinkingHead = 6000;
    static constexpr std::size_t kThinkingTail = 18000;

    std::string thinking;
    std::vector<AiReasoningStep> steps;
    std::optional<std::int64_t> durationMs;
    std::optional<std::int64_t> thinkingMs;
    std::optional<std::string> review;
    std::vector<std::string> reviewDetails;

    static AiMessageReasoning capture(std::int64_t durationMs, std::vector<AiReasoningStep> steps,
                                      const std::string& thinking,
                                      std::optional<std::int64_t> thinkingMs);
    bool hasContent() const { return !thinking.empty() || !steps.empty() || review.has_value(); }
    std::string toJson() const;
    // None for blank, malformed or empty records; never throws.
    static std::optional<AiMessageReasoning> tryParse(const std::optional<std::string>& text);

    // A copy with the background review's note and details replaced.
    AiMessageReasoning withReview(std::optional<std::string> note,
                                  std::vector<std::string> details) const;
    // "Reasoned" or "Reasoned for <duration>".
    std::string headline() const;
    // The steps worth showing: failed ones and those of a tool other than start, model, answer.
    std::vector<AiReasoningStep> visibleSteps() const;
    // The disclosure's summary: headline (with thinking), "<n> steps", duration (without).
    std::string summaryParts() const;

    friend bool operator==(const AiMessageReasoning&, const AiMessageReasoning&) = default;
};

// "<1 s", "<n> s" or "<m> min <s> s" (seconds rounded half away from zero).
std::string formatReasoningDuration(std::int64_t milliseconds);

// The kept form of a thinking text (characters counted in UTF-16 units).
std::string keptThinkingText(const std::string& thinking);

}  // namespace kestrova::ai
