// The functions and limits of one AI turn: how many rounds and calls the tool loop may make,
// how often its work is reviewed, how long a call may take, how large a result may be, and how
// the model's context window is watched. The snapshot is the loop's view shown in activity lines.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/ai/harness/tools/ai_function_registry.h"

namespace kestrova::ai {

struct AiBudgetCheck {
    bool limitReached = false;
    std::string reason;
    bool operator==(const AiBudgetCheck&) const = default;
};

struct AiFunctionBudget {
    std::optional<int> maxToolRounds;
    std::optional<int> maxToolCalls;
    std::optional<int> reviewEveryCalls;
    std::chrono::milliseconds callTimeout{15000};
    int maxFunctionResultCharacters = 7000;
    std::chrono::milliseconds activeTimeLimit{900000};
    std::optional<int> contextWindowTokens;
    int baseTokens = 0;
    int outputReserveTokens = 0;
    double compactAtFraction = 0.85;

    // floor(window × fraction); none without a window.
    std::optional<int> compactionThreshold() const;
    // floor(window × 0.95); none without a window.
    std::optional<int> reasoningCap() const;

    // Keeps the limits, takes the measured prompt size and window; the active time limit is
    // always 900 s.
    AiFunctionBudget copyWith(int newBaseTokens, std::optional<int> newWindow,
                              std::optional<int> newOutputReserve = std::nullopt,
                              std::optional<double> newCompactAtFraction = std::nullopt) const;

    // Before each new round: none when the round may start.
    std::optional<AiBudgetCheck> check(const std::optional<std::string>& guardStopReason,
                                       int occupancy, int toolCalls, int toolRounds) const;
};

enum class AiFunctionChoice { automatic };

// Applied to every successful plain result before it reaches the model.
using AiResultCallback = std::function<Json(const AiFunctionCall& call, Json result)>;

struct AiFunctionSet {
    std::shared_ptr<const AiFunctionRegistry> registry;
    AiFunctionChoice choice = AiFunctionChoice::automatic;
    std::optional<AiFunctionBudget> budget;
    AiResultCallback onResult;

    AiFunctionSet withBudget(AiFunctionBudget newBudget) const {
        return AiFunctionSet{registry, AiFunctionChoice::automatic, std::move(newBudget), onResult};
    }
};

struct AiToolBudgetSnapshot {
    int toolCalls = 0;
    int usedTokens = 0;
    std::optional<int> contextWindowTokens;
    std::optional<int> compactAtTokens;
    std::chrono::milliseconds activeElapsed{0};
};

}  // namespace kestrova::ai
