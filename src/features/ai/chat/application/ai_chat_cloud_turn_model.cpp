/*
 * Converts a row of the cloud model table into the form the turn engine reads. The thinking levels
 * are stored as text there, so each is parsed, and the default is settled only after the list is
 * known to hold at least one option.
 */
#include "features/ai/chat/application/ai_chat_cloud_turn_model.h"

#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/harness/common/ai_thinking_level.h"

namespace kestrova::ai {

std::optional<AiCloudTurnModel> cloudTurnModelFor(const std::string& cloudModelId) {
    const CloudChatModel* cloud = cloudChatModelForId(cloudModelId);
    if (cloud == nullptr) {
        return std::nullopt;
    }
    AiCloudTurnModel model;
    model.id = cloud->id;
    model.capacity = {cloud->capacity.contextTokens, cloud->capacity.outputTokens,
                      cloud->capacity.maxFunctionResultCharacters};
    for (const CloudThinkingLevel& row : cloud->thinkingLevels) {
        const std::optional<AiThinkingLevel> level = tryParseThinkingLevel(row.level);
        // A level name that does not parse drops that row alone; the model stays usable with the
        // others.
        if (!level) {
            continue;
        }
        AiThinkingOption option;
        option.level = *level;
        option.rating.score = row.score;
        option.rating.evidence = AiRatingEvidence::supported;
        option.rating.date = row.ratingDate;
        model.thinking.options.push_back(option);
    }
    if (model.thinking.options.empty()) {
        // The options are never empty: a model without levels answers without thinking.
        model.thinking.options.push_back(AiThinkingOption{});
    }
    const std::optional<AiThinkingLevel> preferred =
        tryParseThinkingLevel(cloud->defaultThinkingLevel);
    // If the default level's name does not parse, the first option takes its place; the fallback
    // above guarantees there is one.
    model.thinking.defaultLevel = preferred ? *preferred : model.thinking.options.front().level;
    return model;
}

}  // namespace kestrova::ai
