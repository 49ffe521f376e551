// The runtime budget of a cloud chat model for an execution profile: the shared resolver over
// the model's capacity, with no limits of its own.
#pragma once

#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/harness/common/ai_runtime_budget.h"

namespace kestrova::ai {

struct CloudRuntimePolicy {
    const CloudChatModel& model;
    AiRuntimeBudget budgetFor(AiExecutionProfile profile) const {
        return AiBudgetResolver::resolve({model.capacity.contextTokens, model.capacity.outputTokens,
                                          model.capacity.maxFunctionResultCharacters},
                                         profile);
    }
};

}  // namespace kestrova::ai
