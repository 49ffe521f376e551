#include "features/ai/harness/memory/ai_review_tracker.h"

namespace kestrova::ai {

AiReviewPlan AiReviewTracker::recordTurn(const std::string& conversationId,
                                         const AiTurnTrace& trace) {
    const int turns = trace.wroteMemory ? 0 : turnsSinceMemory_[conversationId] + 1;
    auto& gathered = gatheredCalls_[conversationId].calls;
    if (trace.wroteSkill) {
        gathered.clear();
    } else {
        gathered.insert(gathered.end(), trace.calls.begin(), trace.calls.end());
        if (gathered.size() > kGatheredCallLimit) {
            gathered.erase(gathered.begin(),
                           gathered.end() - static_cast<std::ptrdiff_t>(kGatheredCallLimit));
        }
    }
    AiReviewPlan plan;
    plan.memory = turns >= memoryTurnsAfterTurn;
    turnsSinceMemory_[conversationId] = plan.memory ? 0 : turns;
    plan.skills = gathered.size() >= skillCallsAfterTurn;
    if (plan.skills) {
        plan.trace = traceFor(conversationId);
    }
    return plan;
}

void AiReviewTracker::forget(const std::string& conversationId) {
    turnsSinceMemory_.erase(conversationId);
    gatheredCalls_.erase(conversationId);
}

AiReviewPlan AiReviewTracker::planFor(const std::string& conversationId) {
    AiReviewPlan plan;
    const auto turns = turnsSinceMemory_.find(conversationId);
    plan.memory = turns != turnsSinceMemory_.end() && turns->second >= memoryTurnsAtHandOff;
    if (plan.memory) {
        turns->second = 0;
    }
    const auto calls = gatheredCalls_.find(conversationId);
    plan.skills =
        calls != gatheredCalls_.end() && calls->second.calls.size() >= skillCallsAtHandOff;
    if (plan.skills) {
        plan.trace = traceFor(conversationId);
    }
    return plan;
}

std::optional<AiTurnTrace> AiReviewTracker::traceFor(const std::string& conversationId) {
    const auto calls = gatheredCalls_.find(conversationId);
    if (calls == gatheredCalls_.end()) {
        return std::nullopt;
    }
    AiTurnTrace trace;
    trace.calls = calls->second.calls;
    calls->second.calls.clear();
    return trace;
}

}  // namespace kestrova::ai
