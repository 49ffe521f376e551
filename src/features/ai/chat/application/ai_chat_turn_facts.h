// The turn inputs in plain terms the turn engine's side can read: the settings' fields, the
// history and the attachments' model input, with no runtime or settings type in sight.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::ai {

struct AiChatTurnInputs;

struct AiChatFactImage {
    std::string label;
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> mimeType;
};

struct AiChatFactMessage {
    std::string role;
    std::string content;
    std::optional<std::string> providerStateJson;
    std::vector<AiChatFactImage> images;
};

struct AiChatTurnFacts {
    std::string chatModelId;
    // The thinking level's wire name ("off", "on", "low", ...), none when not chosen.
    std::optional<std::string> thinkingLevel;
    std::string preferredName;
    std::string systemPrompt;
    bool includeArchivedThoughts = false;
    bool includeSensitiveThoughts = false;
    std::vector<AiChatFactMessage> history;
    bool hasAttachments = false;
    // "Attached local context:" with each attachment's content, or empty.
    std::string attachmentContext;
    std::vector<AiChatFactImage> images;
    int imageCount = 0;
};

AiChatTurnFacts turnFactsOf(const AiChatTurnInputs& inputs);
// The token estimate of the turn (the context ring's figure).
int estimateTurnTokens(const AiChatTurnInputs& inputs, int contextTokens, int outputTokens,
                       const std::string& text);

}  // namespace kestrova::ai
