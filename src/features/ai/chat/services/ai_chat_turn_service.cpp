#include "features/ai/chat/services/ai_chat_turn_service.h"

#include "features/ai/harness/common/ai_turn_decisions.h"

namespace kestrova::ai {

namespace {

std::string profileName(AiExecutionProfile profile) {
    switch (profile) {
        case AiExecutionProfile::direct:
            return "direct";
        case AiExecutionProfile::deep:
            return "deep";
        case AiExecutionProfile::grounded:
            break;
    }
    return "grounded";
}

std::vector<AiChatFactImage> imagesOf(const std::vector<AiTurnImage>& images) {
    std::vector<AiChatFactImage> out;
    for (const auto& image : images) {
        out.push_back({image.label, image.bytes, image.mimeType});
    }
    return out;
}

// The runtime asks one question at a time and records the answer to the last one asked.
std::shared_ptr<AiChatDecisionHooks> hooksOver(std::shared_ptr<AiTurnDecisions> decisions) {
    auto hooks = std::make_shared<AiChatDecisionHooks>();
    auto asked = std::make_shared<std::optional<AiDecisionQuestion>>();
    hooks->nextQuestion = [decisions, asked]() -> std::optional<AiChatDecisionHooks::Question> {
        *asked = decisions->nextQuestion();
        if (!*asked) {
            return std::nullopt;
        }
        return AiChatDecisionHooks::Question{(*asked)->text, (*asked)->answerTokenLimit};
    };
    hooks->record = [decisions, asked](const std::string& answer) {
        return *asked ? decisions->record(**asked, answer) : std::string();
    };
    hooks->isQuick = [decisions] { return decisions->isQuick(); };
    hooks->protocolText = [decisions] { return decisions->instructions(); };
    hooks->parseLine = [decisions](const std::string& inside, int lookups) {
        decisions->parseLine(inside, lookups);
    };
    return hooks;
}

}  // namespace

AiChatGenerateFacts AiChatTurnService::factsOf(AiTurnGenerateRequest request) {
    AiChatGenerateFacts facts;
    facts.prompt = std::move(request.prompt);
    for (auto& message : request.history) {
        facts.history.push_back({std::move(message.role), std::move(message.content),
                                 std::move(message.providerStateJson), imagesOf(message.images)});
    }
    facts.conversationId = std::move(request.conversationId);
    facts.modelId = std::move(request.modelId);
    facts.systemInstruction = std::move(request.systemInstruction);
    facts.images = imagesOf(request.images);
    facts.temperature = request.temperature;
    facts.reasoning = request.reasoning;
    facts.reasoningEffort = std::move(request.reasoningEffort);
    facts.executionProfile = profileName(request.executionProfile);
    facts.maxContextTokens = request.maxContextTokens;
    facts.maxOutputTokens = request.maxOutputTokens;
    facts.maxContinuationRounds = request.maxContinuationRounds;
    facts.functionSet = std::move(request.functionSet);
    if (request.decisions) {
        facts.decisions = hooksOver(std::move(request.decisions));
    }
    facts.resumeState = std::move(request.resumeState);
    return facts;
}

Stream<LocalAiStreamEvent> AiChatTurnService::generate(AiTurnGenerateRequest request) {
    return runtime_.generate(factsOf(std::move(request)));
}

bool AiChatTurnService::supportsDurableRecovery() const {
    return runtime_.supportsDurableRecovery && runtime_.supportsDurableRecovery();
}

Task<void> AiChatTurnService::stop() {
    if (runtime_.stop) {
        auto pending = runtime_.stop();
        co_await std::move(pending);
    }
}

}  // namespace kestrova::ai
