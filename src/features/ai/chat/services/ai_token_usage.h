// How full a model's context window is, without a tokenizer: the estimate at the start of a turn,
// the one for the message being typed, and the on-device runtime's fitting of the history into its
// window (oldest messages out first, at most four images a turn).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/chat/models/ai_chat_model_settings.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"
#include "features/ai/runtime/services/local_ai_service.h"

namespace kestrova::ai {

inline constexpr int kTokensPerImage = 257;
inline constexpr int kTokensPerHistoryMessage = 8;
inline constexpr int kTurnReserveTokens = 512;
inline constexpr int kImagesPerOnDeviceTurn = 4;

// The assistant's built-in instruction, as the estimates count it.
const std::string& builtInAssistantInstruction();

// CR LF and lone CR become LF, control characters go, other white-space runs become one space.
std::string normalizeForEstimate(std::string_view text);

struct AiTokenUsageEstimate {
    int tokens = 0;  // always within 0 .. the window it was made for
    friend bool operator==(const AiTokenUsageEstimate&, const AiTokenUsageEstimate&) = default;
};

AiTokenUsageEstimate estimateTurn(int contextTokens, const std::vector<LocalAiChatMessage>& history,
                                  int imageCount, int outputTokens, const std::string& request);

AiTokenUsageEstimate estimateNextMessageUsage(const std::vector<AiIngestedAttachment>& attachments,
                                              int contextTokens, const std::string& draft,
                                              const std::vector<LocalAiChatMessage>& history,
                                              bool toolsWillRun,
                                              const AiChatModelSettings& settings);

struct PreparedHistory {
    std::vector<LocalAiChatMessage> messages;
    std::optional<std::string> status;
};
PreparedHistory prepareOnDeviceHistory(const LocalAiGenerateRequest& request, int window);
// The request and its history without images, for a model that reads text only.
LocalAiGenerateRequest withoutImages(const LocalAiGenerateRequest& request);

}  // namespace kestrova::ai
