#include "features/ai/chat/services/ai_chat_model_chooser.h"

namespace kestrova::ai {
namespace {

AiChatRatingFacts ratingFacts(const AiModelRating& rating) {
    AiChatRatingFacts facts;
    facts.score = rating.score;
    facts.date = rating.date;
    switch (rating.evidence) {
        case AiRatingEvidence::supported:
            facts.evidence = "supported";
            break;
        case AiRatingEvidence::estimated:
            facts.evidence = "estimated";
            break;
        case AiRatingEvidence::derived:
            facts.evidence = "derived";
            break;
        case AiRatingEvidence::unrated:
            facts.evidence = "unrated";
            break;
    }
    return facts;
}

}  // namespace

AiChatChosenModel chosenModelFacts(const ChatRunModelChoice& choice) {
    const LocalChatModel& m = choice.model;
    AiChatChosenModel facts;
    if (choice.cloudModel != nullptr) {
        facts.cloudModelId = choice.cloudModel->id;
    }
    facts.ollama = choice.isOllama;
    facts.id = m.id;
    facts.displayName = m.displayName;
    facts.contextTokens = m.contextTokens;
    facts.maxContextTokens = m.maxContextTokens;
    facts.maxOutputTokens = m.maxOutputTokens;
    facts.supportsThinking = m.supportsThinking;
    facts.thinkingOptional = m.thinkingOptional;
    facts.supportsImages = m.supportsImages;
    facts.rating = ratingFacts(m.rating);
    facts.ratingWithoutThinking = ratingFacts(m.ratingWithoutThinking);
    if (m.parameterBillions > 0) {
        facts.parameterBillions = m.parameterBillions;
    }
    facts.deviceContextSize = choice.deviceContextSize;
    return facts;
}

Task<AiChatChosenModel> chooseChatModel(std::shared_ptr<AiChatModelChooser> chooser,
                                        std::string modelId) {
    ChatRunModelSources sources = chooser->sources();
    std::optional<std::pair<std::string, std::string>> fallback;
    // The run records the fallback's progress item itself, from the values handed back.
    sources.recordFallback = [&fallback](const std::string& message, const std::string& details) {
        fallback.emplace(message, details);
    };
    Task<ChatRunModelChoice> choosing = chooseChatRunModel(std::move(sources), std::move(modelId));
    const ChatRunModelChoice choice = co_await std::move(choosing);
    AiChatChosenModel facts = chosenModelFacts(choice);
    if (fallback) {
        facts.fallbackMessage = fallback->first;
        facts.fallbackDetails = fallback->second;
    }
    co_return facts;
}

}  // namespace kestrova::ai
