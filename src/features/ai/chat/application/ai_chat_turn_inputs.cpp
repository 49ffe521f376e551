/*
 * Gives a reply run its answers about a turn without showing it the settings, history or
 * attachment types. The small accessors read one thing each, while turnFactsOf copies the whole
 * turn into plain strings, bytes and flags. Nothing here changes the inputs or keeps state, so the
 * functions can be called in any order.
 */
#include "features/ai/chat/application/ai_chat_turn_inputs.h"

#include "features/ai/chat/application/ai_chat_turn_facts.h"
#include "features/ai/chat/services/ai_token_usage.h"

namespace kestrova::ai {

std::string chatModelIdOf(const AiChatTurnInputs& inputs) {
    return inputs.settings.chatModelId;
}

nlohmann::ordered_json settingsJsonOf(const AiChatTurnInputs& inputs) {
    return inputs.settings.toJson();
}

bool hasNoHistory(const AiChatTurnInputs& inputs) {
    return inputs.history.empty();
}

bool hasAttachments(const AiChatTurnInputs& inputs) {
    return !inputs.attachments.empty();
}

}  // namespace kestrova::ai

namespace kestrova::ai {

AiChatTurnFacts turnFactsOf(const AiChatTurnInputs& inputs) {
    AiChatTurnFacts facts;
    const AiChatModelSettings& s = inputs.settings;
    facts.chatModelId = s.chatModelId;
    // With no level chosen the fact stays unset, which is different from a chosen level named
    // "off".
    if (s.thinking) {
        facts.thinkingLevel = std::string(thinkingLevelName(*s.thinking));
    }
    facts.preferredName = s.preferredName;
    facts.systemPrompt = s.systemPrompt;
    facts.includeArchivedThoughts = s.includeArchivedThoughts;
    facts.includeSensitiveThoughts = s.includeSensitiveThoughts;
    // Shared by the history and the attachments, so both end up as the same plain image type; the
    // label, bytes and MIME type are copied and the order is kept.
    const auto imagesOf = [](const std::vector<LocalAiImageInput>& images) {
        std::vector<AiChatFactImage> out;
        for (const auto& image : images) {
            out.push_back({image.label, image.bytes, image.mimeType});
        }
        return out;
    };
    for (const auto& message : inputs.history) {
        facts.history.push_back(
            {message.role, message.content, message.providerStateJson, imagesOf(message.images)});
    }
    facts.hasAttachments = !inputs.attachments.empty();
    facts.attachmentContext = attachmentContextText(inputs.attachments);
    facts.images = imagesOf(attachmentImageInputs(inputs.attachments));
    // Counts the attachments that hold image bytes, the same test estimateTurnTokens uses, so the
    // two figures agree for the same inputs.
    for (const auto& attachment : inputs.attachments) {
        if (attachment.hasImageBytes()) {
            ++facts.imageCount;
        }
    }
    return facts;
}

// Only the turn's own attachments are counted as images here; the earlier messages go to
// estimateTurn whole. Of its result just the token total is returned.
int estimateTurnTokens(const AiChatTurnInputs& inputs, int contextTokens, int outputTokens,
                       const std::string& text) {
    int images = 0;
    for (const auto& attachment : inputs.attachments) {
        if (attachment.hasImageBytes()) {
            ++images;
        }
    }
    return estimateTurn(contextTokens, inputs.history, images, outputTokens, text).tokens;
}

}  // namespace kestrova::ai
