/*
 * Bridges the chat's turn service to a LocalAiService. Each generate call converts the chat's
 * facts into a service request and hands it on, while the stop and recovery calls are forwarded
 * directly.
 */
#include "features/ai/chat/services/ai_chat_local_runtime.h"

namespace kestrova::ai {

namespace {

// Takes the list by value and moves each image's contents out, keeping the order.
std::vector<LocalAiImageInput> imagesOf(std::vector<AiChatFactImage> images) {
    std::vector<LocalAiImageInput> out;
    for (auto& image : images) {
        out.push_back({std::move(image.label), std::move(image.bytes), std::move(image.mimeType)});
    }
    return out;
}

}  // namespace

// Fields are carried over one by one, so a new field in the facts reaches the service only once it
// is also assigned here. The facts are taken by value and emptied by the moves.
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
    request.executionProfile = facts.executionProfile;
    request.maxContextTokens = facts.maxContextTokens;
    request.maxOutputTokens = facts.maxOutputTokens;
    request.maxContinuationRounds = facts.maxContinuationRounds;
    request.functionSet = std::move(facts.functionSet);
    request.decisions = std::move(facts.decisions);
    request.resumeState = std::move(facts.resumeState);
    request.onCheckpoint = std::move(facts.onCheckpoint);
    return request;
}

AiChatRuntime chatRuntimeOver(std::shared_ptr<LocalAiService> service) {
    AiChatRuntime runtime;
    // Each callback holds its own shared pointer, so the service lives as long as any copy of one
    // of them does.
    runtime.generate = [service](AiChatGenerateFacts facts) {
        return service->generate(localRequestOf(std::move(facts)));
    };
    // Asks the service on every call, so the answer is not fixed when the runtime is built.
    runtime.supportsDurableRecovery = [service] { return service->supportsDurableRecovery(); };
    runtime.stop = [service] { return service->stop(); };
    return runtime;
}

}  // namespace kestrova::ai
