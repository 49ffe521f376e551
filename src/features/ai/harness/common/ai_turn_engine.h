// Prepares an assistant turn: reads the message with the planner, chooses how hard to work,
// picks the model's thinking option and derives the runtime budget. Pure and synchronous.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/ai/harness/common/ai_runtime_budget.h"
#include "features/ai/harness/common/ai_thinking.h"
#include "features/ai/harness/common/ai_turn_planner.h"

namespace kestrova::ai {

// What the turn engine reads of a cloud chat model.
struct AiCloudTurnModel {
    std::string id;
    AiModelCapacity capacity;
    AiThinkingOptions thinking;
};

struct AiTurnInputs {
    std::string message;  // as typed, not trimmed
    std::vector<AiPlannerMessage> history;
    std::optional<AiCloudTurnModel> cloudModel;
    AiTurnModel localModel;
    std::optional<int> requestedContextTokens;
    bool hasAttachments = false;
    std::optional<AiThinkingLevel> thinkingLevel;
};

struct PreparedAiTurn {
    AiTurnRequest request;
    AiExecutionProfile executionProfile = AiExecutionProfile::grounded;
    AiRuntimeBudget budget;
    bool onDeviceThinking = false;
    std::optional<std::string> reasoningEffort;
    bool operator==(const PreparedAiTurn&) const = default;
};

class AiTurnEngine {
  public:
    PreparedAiTurn prepare(const AiTurnInputs& inputs) const;

  private:
    AiTurnPlanner planner_;
};

}  // namespace kestrova::ai
