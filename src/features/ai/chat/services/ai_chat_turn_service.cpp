/*
 * Adapts the turn pipeline's generation calls to a chat runtime held by value. Each request is
 * rewritten field by field into the runtime's own structure and handed over, and the runtime's
 * event stream is returned as it is. Recovery support and stopping are optional hooks of the
 * runtime, while generating is not.
 */
#include "features/ai/chat/services/ai_chat_turn_service.h"

namespace kestrova::ai {

namespace {

// Reads through const references, so the image fields are copied here, while the strings of the
// request are moved.
std::vector<AiChatFactImage> imagesOf(const std::vector<AiTurnImage>& images) {
    std::vector<AiChatFactImage> out;
    for (const auto& image : images) {
        out.push_back({image.label, image.bytes, image.mimeType});
    }
    return out;
}

}  // namespace

AiChatGenerateFacts AiChatTurnService::factsOf(AiTurnGenerateRequest request) {
    AiChatGenerateFacts facts;
    facts.prompt = std::move(request.prompt);
    for (auto& message : request.history) {
        // The message is filled by position: role, content, provider state, images. This order has
        // to follow the field order of the target type.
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
    facts.executionProfile = request.executionProfile;
    facts.maxContextTokens = request.maxContextTokens;
    facts.maxOutputTokens = request.maxOutputTokens;
    facts.maxContinuationRounds = request.maxContinuationRounds;
    facts.functionSet = std::move(request.functionSet);
    facts.decisions = std::move(request.decisions);
    facts.resumeState = std::move(request.resumeState);
    facts.onCheckpoint = std::move(request.onCheckpoint);
    return facts;
}

// The runtime's generate is called without a test, so it must be set.
Stream<LocalAiStreamEvent> AiChatTurnService::generate(AiTurnGenerateRequest request) {
    return runtime_.generate(factsOf(std::move(request)));
}

// A runtime without this hook counts as not supporting recovery.
bool AiChatTurnService::supportsDurableRecovery() const {
    return runtime_.supportsDurableRecovery && runtime_.supportsDurableRecovery();
}

// Without a stop hook the task finishes with nothing done; otherwise it finishes after the
// runtime's own stop has.
Task<void> AiChatTurnService::stop() {
    if (runtime_.stop) {
        auto pending = runtime_.stop();
        co_await std::move(pending);
    }
}

}  // namespace kestrova::ai
