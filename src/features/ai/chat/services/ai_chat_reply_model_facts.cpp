/*
 * Runs chooseChatRunModel for one reply and flattens the result into facts, with modelFactsOf
 * copying the model's part. The fallback's texts come back through a replaced recordFallback hook.
 * A refusal raised as AiChatModelChoiceError is rethrown as AiChatStateError with the same text;
 * other exceptions, such as LocalModelUnavailableException, pass through unchanged.
 */
#include "features/ai/chat/services/ai_chat_reply_model_facts.h"

#include "features/ai/chat/application/ai_chat_state_error.h"

namespace kestrova::ai {

AiChatModelFacts modelFactsOf(const LocalChatModel& model) {
    AiChatModelFacts facts;
    facts.id = model.id;
    facts.displayName = model.displayName;
    facts.contextTokens = model.contextTokens;
    facts.maxContextTokens = model.maxContextTokens;
    facts.maxOutputTokens = model.maxOutputTokens;
    facts.supportsThinking = model.supportsThinking;
    facts.thinkingOptional = model.thinkingOptional;
    facts.supportsImages = model.supportsImages;
    facts.ratingScore = model.rating.score;
    facts.ratingWithoutThinkingScore = model.ratingWithoutThinking.score;
    // Zero or less is left unset, so a reader can tell an unknown size from a given one.
    if (model.parameterBillions > 0) {
        facts.parameterBillions = model.parameterBillions;
    }
    return facts;
}

Task<AiChatModelChoiceFacts> chooseReplyModelFacts(ChatRunModelSources sources,
                                                   std::string modelId) {
    // Owned jointly by the hook and this coroutine. Both strings start empty, and an empty message
    // after the await means no fallback took place.
    auto fallback = std::make_shared<std::pair<std::string, std::string>>();
    sources.recordFallback = [fallback](const std::string& message, const std::string& details) {
        *fallback = {message, details};
    };
    auto pending = chooseChatRunModel(std::move(sources), std::move(modelId));
    std::optional<ChatRunModelChoice> chosen;
    std::optional<std::string> refusal;
    try {
        chosen = co_await std::move(pending);
    } catch (const AiChatModelChoiceError& error) {
        refusal = error.what();
    }
    if (refusal) {
        // The reply shows this text as it is.
        throw AiChatStateError(*refusal);
    }
    // The choice is set here: a refusal has thrown above, and another exception would have left
    // the coroutine at the await.
    const ChatRunModelChoice& choice = *chosen;
    AiChatModelChoiceFacts facts;
    if (choice.cloudModel) {
        facts.cloudModelId = choice.cloudModel->id;
    }
    facts.ollama = choice.isOllama;
    facts.model = modelFactsOf(choice.model);
    facts.deviceContextSize = choice.deviceContextSize;
    // The message decides for both texts, so the details are never handed over alone.
    if (!fallback->first.empty()) {
        facts.fallbackMessage = fallback->first;
        facts.fallbackDetails = fallback->second;
    }
    co_return facts;
}

}  // namespace kestrova::ai
