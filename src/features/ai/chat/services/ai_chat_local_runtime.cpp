#include "features/ai/chat/services/ai_chat_local_runtime.h"

namespace kestrova::ai {

namespace {

class HookedDecisions final : public AiTurnDecisions {
  public:
    explicit HookedDecisions(std::shared_ptr<AiChatDecisionHooks> hooks)
        : hooks_(std::move(hooks)) {}
    void parseLine(const std::string& inside, int lookups) override {
        if (hooks_->parseLine) {
            hooks_->parseLine(inside, lookups);
        }
    }
    std::optional<AiDecisionQuestion> nextQuestion() override {
        if (!hooks_->nextQuestion) {
            return std::nullopt;
        }
        const auto question = hooks_->nextQuestion();
        if (!question) {
            return std::nullopt;
        }
        return AiDecisionQuestion{question->text, question->maxTokens};
    }
    std::string record(const std::string& answerText) override {
        return hooks_->record ? hooks_->record(answerText) : std::string();
    }
    bool isQuick() const override { return hooks_->isQuick && hooks_->isQuick(); }
    std::string protocolText() const override {
        return hooks_->protocolText ? hooks_->protocolText() : std::string();
    }

  private:
    std::shared_ptr<AiChatDecisionHooks> hooks_;
};

AiExecutionProfile profileNamed(const std::string& name) {
    if (name == "direct") {
        return AiExecutionProfile::direct;
    }
    if (name == "deep") {
        return AiExecutionProfile::deep;
    }
    return AiExecutionProfile::grounded;
}

std::vector<LocalAiImageInput> imagesOf(std::vector<AiChatFactImage> images) {
    std::vector<LocalAiImageInput> out;
    for (auto& image : images) {
        out.push_back({std::move(image.label), std::move(image.bytes), std::move(image.mimeType)});
    }
    return out;
}

}  // namespace

LocalAiGenerateRequest localRequestOf(AiChatGenerateFacts facts) {
    LocalAiGenerateRequest request;
    request.prompt = std::move(facts.prompt);
    for (auto& message : facts.history) {
        request.history.push_back({std::move(message.role), std::move(message.content),
                                   std::move(message.providerStateJson),
                                   imagesOf(std::move(message.images))});
    }
    request.conversationId = std::move(facts.conversationId);
    request.modelId = std::move(facts.modelId);
    request.systemInstruction = std::move(facts.systemInstruction);
    request.images = imagesOf(std::move(facts.images));
    request.temperature = facts.temperature;
    request.reasoning = facts.reasoning;
    request.reasoningEffort = std::move(facts.reasoningEffort);
    request.executionProfile = profileNamed(facts.executionProfile);
    request.maxContextTokens = facts.maxContextTokens;
    request.maxOutputTokens = facts.maxOutputTokens;
    request.maxContinuationRounds = facts.maxContinuationRounds;
    request.functionSet = std::move(facts.functionSet);
    if (facts.decisions) {
        request.decisions = std::make_shared<HookedDecisions>(std::move(facts.decisions));
    }
    request.resumeState = std::move(facts.resumeState);
    return request;
}

AiChatRuntime chatRuntimeOver(std::shared_ptr<LocalAiService> service) {
    AiChatRuntime runtime;
    runtime.generate = [service](AiChatGenerateFacts facts) {
        return service->generate(localRequestOf(std::move(facts)));
    };
    runtime.supportsDurableRecovery = [service] { return service->supportsDurableRecovery(); };
    runtime.stop = [service] { return service->stop(); };
    return runtime;
}

}  // namespace kestrova::ai
