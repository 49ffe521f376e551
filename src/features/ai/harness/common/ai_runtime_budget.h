// The numbers that bound one turn: context and output tokens, continuation rounds, whether
// functions are offered and how long one function result may be; derived from what the model
// can take and how hard the turn should work.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "features/ai/harness/common/ai_execution_profile.h"
#include "features/ai/harness/common/ai_turn_model.h"

namespace kestrova::ai {

struct AiModelCapacity {
    int contextTokens = 0;
    int outputTokens = 0;
    int maxFunctionResultCharacters = 0;
    bool operator==(const AiModelCapacity&) const = default;
};

struct AiRuntimeBudget {
    int contextTokens = 0;
    int outputTokens = 0;
    int maxContinuationRounds = 0;
    bool toolsEnabled = false;
    int maxFunctionResultCharacters = 0;

    static AiRuntimeBudget forModel(const AiTurnModel& model,
                                    std::optional<int> requestedContextTokens,
                                    AiExecutionProfile profile);
    AiRuntimeBudget withToolsEnabled() const;
    nlohmann::ordered_json toJson() const;
    // Throws AiRecoveryFieldError naming "budget.<field>".
    static AiRuntimeBudget fromJson(const nlohmann::ordered_json& json);
    bool operator==(const AiRuntimeBudget&) const = default;
};

namespace AiBudgetResolver {
AiRuntimeBudget resolve(const AiModelCapacity& capacity, AiExecutionProfile profile);
}

// Characters one function result may hand an on-device model: by id first, else by size.
int toolResultAllowance(std::string_view modelId, std::optional<double> parameterBillions);
AiModelCapacity capacityOf(const AiTurnModel& model, std::optional<int> requestedContextTokens);

struct AiSummaryLimits {
    int chunkCharacters = 7000;
    int partsPerCombine = 10;
    int condenseOutputTokens = 220;
    int combineOutputTokens = 700;
    bool operator==(const AiSummaryLimits&) const = default;
};

AiSummaryLimits summaryLimitsFor(const AiTurnModel& model);
inline constexpr AiSummaryLimits kCloudSummaryLimits{};

// The picker's short size text of a model id ("gemma-4-e2b" -> "2B"), "?" when it has none.
std::string modelSizeLabel(std::string_view modelId);
// A display name without its first "Gemma 4 ".
std::string modelShortLabel(std::string_view displayName);
// How many times a plain model's credits a model costs; none up to 10000.
std::optional<int> creditMultiplier(int creditWeight);

}  // namespace kestrova::ai
