/*
 * Works out token thresholds from the context window and decides whether the tool loop may begin
 * another round. No counts are kept here, so the caller must pass the current totals to the check
 * before a round. Without a known window the token rules drop out, and only the round and call
 * limits and the guard's stop reason can end the work.
 */
#include "features/ai/harness/tools/ai_function_budget.h"

#include <cmath>

namespace kestrova::ai {

std::optional<int> AiFunctionBudget::compactionThreshold() const {
    if (!contextWindowTokens) {
        return std::nullopt;
    }
    return static_cast<int>(std::floor(*contextWindowTokens * compactAtFraction));
}

std::optional<int> AiFunctionBudget::reasoningCap() const {
    if (!contextWindowTokens) {
        return std::nullopt;
    }
    return static_cast<int>(std::floor(*contextWindowTokens * 0.95));
}

// An empty newWindow clears the window, whereas an empty reserve or fraction keeps the present
// value.
AiFunctionBudget AiFunctionBudget::copyWith(int newBaseTokens, std::optional<int> newWindow,
                                            std::optional<int> newOutputReserve,
                                            std::optional<double> newCompactAtFraction) const {
    AiFunctionBudget out = *this;
    out.baseTokens = newBaseTokens;
    out.contextWindowTokens = newWindow;
    out.outputReserveTokens = newOutputReserve.value_or(outputReserveTokens);
    out.compactAtFraction = newCompactAtFraction.value_or(compactAtFraction);
    out.activeTimeLimit = std::chrono::seconds(900);
    return out;
}

std::optional<AiBudgetCheck> AiFunctionBudget::check(
    const std::optional<std::string>& guardStopReason, int occupancy, int toolCalls,
    int toolRounds) const {
    if (maxToolRounds && toolRounds >= *maxToolRounds) {
        return AiBudgetCheck{
            true, "All " + std::to_string(*maxToolRounds) + " tool rounds of this job are used."};
    }
    if (maxToolCalls && toolCalls >= *maxToolCalls) {
        return AiBudgetCheck{
            true, "All " + std::to_string(*maxToolCalls) + " calls of this job are used."};
    }
    if (guardStopReason) {
        return AiBudgetCheck{false, *guardStopReason};
    }
    // With a window of 10000 the usable part is 9500, so an occupancy of 9300 still passes and
    // 9301 stops the loop.
    if (contextWindowTokens && *contextWindowTokens * 0.95 - occupancy < 200) {
        return AiBudgetCheck{false, "The context window is full."};
    }
    return std::nullopt;
}

}  // namespace kestrova::ai
