/*
 * Turns the planner's reading of the message into an execution profile, then pairs that profile
 * with the cloud model, or with the local model when no cloud model is given, to get the budget
 * and the thinking setting. When a cloud model is present, the local model's fields go unread.
 */
#include "features/ai/harness/common/ai_turn_engine.h"

namespace kestrova::ai {

PreparedAiTurn AiTurnEngine::prepare(const AiTurnInputs& inputs) const {
    PreparedAiTurn turn;
    turn.request = planner_.plan(inputs.message, inputs.history);
    const bool deep =
        prefersThoroughTurn(inputs.message, inputs.hasAttachments, turn.request.needsNotes) ||
        turn.request.createsNote || turn.request.needsOverview;
    turn.executionProfile = deep ? AiExecutionProfile::deep : AiExecutionProfile::grounded;

    const auto& cloud = inputs.cloudModel;
    const auto options = cloud ? cloud->thinking : AiThinkingOptions::forModel(inputs.localModel);
    const auto level = options.optionFor(inputs.thinkingLevel).level;
    turn.budget = cloud
                      ? AiBudgetResolver::resolve(cloud->capacity, turn.executionProfile)
                      : AiRuntimeBudget::forModel(inputs.localModel, inputs.requestedContextTokens,
                                                  turn.executionProfile);
    turn.onDeviceThinking = !cloud && level != AiThinkingLevel::off;
    // A cloud model with fewer than two options offers no choice, so reasoningEffort stays empty.
    // That differs from "none", which says thinking was turned off.
    if (cloud && options.options.size() > 1) {
        turn.reasoningEffort = level == AiThinkingLevel::off ? "none"
                               : level == AiThinkingLevel::on
                                   ? "on"
                                   : std::string(thinkingLevelName(level));
    }
    return turn;
}

}  // namespace kestrova::ai
