/*
 * Copies the chosen model's plain values into the model description a run takes, looking up the
 * cloud model by its id and turning the evidence text of both ratings into enum values.
 */
#include "features/ai/chat/application/ai_chat_run_model.h"

namespace kestrova::ai {
namespace {

AiModelRating toRating(const AiChatRatingFacts& facts) {
    AiModelRating rating;
    rating.score = facts.score;
    rating.date = facts.date;
    // Text that matches none of the three names leaves the evidence as a new AiModelRating has it;
    // nothing is reported.
    if (facts.evidence == "supported") {
        rating.evidence = AiRatingEvidence::supported;
    } else if (facts.evidence == "estimated") {
        rating.evidence = AiRatingEvidence::estimated;
    } else if (facts.evidence == "derived") {
        rating.evidence = AiRatingEvidence::derived;
    }
    return rating;
}

}  // namespace

AiChatRunModel toRunModel(const AiChatChosenModel& chosen) {
    AiChatRunModel run;
    if (chosen.cloudModelId) {
        // An id the lookup does not know leaves the cloud model and its label both unset, so the
        // label is never there without its model.
        if (const CloudChatModel* cloud = cloudChatModelForId(*chosen.cloudModelId)) {
            run.cloudModel = *cloud;
            run.cloudLabel = cloud->displayName;
        }
    }
    run.ollama = chosen.ollama;
    run.model.id = chosen.id;
    run.model.displayName = chosen.displayName;
    run.model.contextTokens = chosen.contextTokens;
    run.model.maxContextTokens = chosen.maxContextTokens;
    run.model.maxOutputTokens = chosen.maxOutputTokens;
    run.model.supportsThinking = chosen.supportsThinking;
    run.model.thinkingOptional = chosen.thinkingOptional;
    run.model.supportsImages = chosen.supportsImages;
    run.model.rating = toRating(chosen.rating);
    run.model.ratingWithoutThinking = toRating(chosen.ratingWithoutThinking);
    run.model.parameterBillions = chosen.parameterBillions;
    run.deviceContextSize = chosen.deviceContextSize;
    run.fallbackMessage = chosen.fallbackMessage;
    run.fallbackDetails = chosen.fallbackDetails;
    // Reads the rating converted above, so it has to come after that assignment.
    run.reviewScore = run.model.rating.score;
    return run;
}

}  // namespace kestrova::ai
