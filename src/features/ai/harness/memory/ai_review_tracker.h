// Whether a background review of a conversation is due: turns gone by without memory being
// written or reviewed, and the tool calls gathered since the last skill review (the newest 80).
// One for the whole app, in memory only. Main thread.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "features/ai/harness/common/ai_turn_trace.h"

namespace kestrova::ai {

struct AiReviewPlan {
    bool memory = false;
    bool skills = false;
    // The gathered calls the skill review is shown; none without a skill review.
    std::optional<AiTurnTrace> trace;
};

class AiReviewTracker {
  public:
    static constexpr std::size_t kGatheredCallLimit = 80;

    // The thresholds; the queue that calls the tracker may tune them.
    int memoryTurnsAfterTurn = 1;
    std::size_t skillCallsAfterTurn = 1;
    int memoryTurnsAtHandOff = 2;
    std::size_t skillCallsAtHandOff = 5;

    AiReviewPlan recordTurn(const std::string& conversationId, const AiTurnTrace& trace);
    AiReviewPlan planFor(const std::string& conversationId);
    // Takes the gathered calls out as a new trace (nothing written, no decisions) and empties
    // them; none when the conversation has none gathered.
    std::optional<AiTurnTrace> traceFor(const std::string& conversationId);
    // Drops the conversation's turn count and gathered calls (it restarted or was deleted).
    void forget(const std::string& conversationId);

  private:
    std::map<std::string, int> turnsSinceMemory_;
    // Only each trace's call list is used.
    std::map<std::string, AiTurnTrace> gatheredCalls_;
};

}  // namespace kestrova::ai
