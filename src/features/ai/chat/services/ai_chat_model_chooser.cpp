/*
 * Adapts chooseChatRunModel to a callback that takes a chat model id and answers with plain facts.
 * chatModelChooser keeps the sources in one const shared object; each call of the returned
 * function runs choose, which awaits the choice and copies it over through chosenModelFacts. A
 * fallback travels beside the choice, through the recordFallback hook, and is added to the facts
 * last.
 */
#include "features/ai/chat/services/ai_chat_model_chooser.h"

#include <memory>

namespace kestrova::ai {
namespace {

Task<AiChatModelChoiceFacts> choose(std::shared_ptr<const ChatRunModelSources> shared,
                                    std::string modelId) {
    // Copied because the shared sources serve further calls: the hook set below belongs to this
    // call alone.
    ChatRunModelSources sources = *shared;
    // Lives in the coroutine's frame, so the hook's reference stays valid while the choice is
    // awaited; still empty afterwards means no fallback was recorded.
    std::optional<std::pair<std::string, std::string>> fallback;
    // The run records the fallback's progress item itself, from the values handed back.
    sources.recordFallback = [&fallback](const std::string& message, const std::string& details) {
        fallback.emplace(message, details);
    };
    Task<ChatRunModelChoice> choosing = chooseChatRunModel(std::move(sources), std::move(modelId));
    const ChatRunModelChoice choice = co_await std::move(choosing);
    AiChatModelChoiceFacts facts = chosenModelFacts(choice);
    if (fallback) {
        facts.fallbackMessage = fallback->first;
        facts.fallbackDetails = fallback->second;
    }
    co_return facts;
}

}  // namespace

AiChatModelChoiceFacts chosenModelFacts(const ChatRunModelChoice& choice) {
    const LocalChatModel& m = choice.model;
    AiChatModelChoiceFacts facts;
    if (choice.cloudModel != nullptr) {
        facts.cloudModelId = choice.cloudModel->id;
    }
    facts.ollama = choice.isOllama;
    facts.model.id = m.id;
    facts.model.displayName = m.displayName;
    facts.model.contextTokens = m.contextTokens;
    facts.model.maxContextTokens = m.maxContextTokens;
    facts.model.maxOutputTokens = m.maxOutputTokens;
    facts.model.supportsThinking = m.supportsThinking;
    facts.model.thinkingOptional = m.thinkingOptional;
    facts.model.supportsImages = m.supportsImages;
    facts.model.ratingScore = m.rating.score;
    facts.model.ratingWithoutThinkingScore = m.ratingWithoutThinking.score;
    // A count of zero or less stays unset instead of passing as a real size.
    if (m.parameterBillions > 0) {
        facts.model.parameterBillions = m.parameterBillions;
    }
    facts.deviceContextSize = choice.deviceContextSize;
    return facts;
}

std::function<Task<AiChatModelChoiceFacts>(std::string chatModelId)> chatModelChooser(
    ChatRunModelSources sources) {
    auto shared = std::make_shared<const ChatRunModelSources>(std::move(sources));
    return [shared](std::string modelId) { return choose(shared, std::move(modelId)); };
}

}  // namespace kestrova::ai
