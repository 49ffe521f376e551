// The background review after a reply: what it is told and the change log of what it saved.
// When one is due is the review tracker's (memory/ai_review_tracker.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/harness/common/ai_turn_trace.h"
#include "features/ai/harness/memory/ai_review_tracker.h"

namespace kestrova::ai {

// The short names and one-line descriptions of what a review saved, each once.
class AiReviewChangeLog {
  public:
    void did(std::string_view name, std::string_view description);
    void skillChanged(std::string_view action, std::string_view skillName);
    void memoryWritten(std::string_view target, const std::vector<std::string>& entries);
    const std::vector<std::string>& changes() const { return changes_; }
    const std::vector<std::string>& details() const { return details_; }

  private:
    std::vector<std::string> changes_;
    std::vector<std::string> details_;
};

namespace AiReviewTexts {
const std::string& skillInstruction();
const std::string& memoryInstruction();
const std::string& combinedInstruction();
const std::string& instructionFor(const AiReviewPlan& plan);
// Arguments as compact JSON, cut to 300 characters.
std::string compactArguments(const nlohmann::ordered_json& arguments);
// One numbered line per call, within 12000 characters.
std::string callSummary(const AiTurnTrace& trace);
std::string reviewMessage(const AiTurnTrace& trace, const AiReviewPlan& plan,
                          const std::vector<std::string>& toolNames);
}  // namespace AiReviewTexts

}  // namespace kestrova::ai
