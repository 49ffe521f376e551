// Whether a background review of a conversation is due: turns gone by without memory being
// written or reviewed, and the tool calls gathered since the last skill review (the newest 80).
// One for the whole app, in memory only. Main thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

// The part of a turn's trace the tracker reads: its tool calls and what it wrote.
struct AiTurnTrace {
    std::vector<Json> calls;
    bool wroteMemory = false;
    bool wroteSkill = false;
};

struct AiReviewPlan {
    bool memory = false;
    bool skills = false;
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
    std::optional<AiTurnTrace> traceFor(const std::string& conversationId);

  private:
    std::map<std::string, int> turnsSinceMemory_;
    std::map<std::string, std::vector<Json>> gatheredCalls_;
};

}  // namespace kestrova::ai
