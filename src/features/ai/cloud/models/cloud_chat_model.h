// The fixed table of cloud chat models, and the money and consent rules every cloud view and
// the relay share: one credit is 200,000 nano-dollars, prices are credit weights in basis points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ai {

inline constexpr std::int64_t kNanoUsdPerCredit = 200000;
// The date of the consent notice this build shows; an older accepted version is outdated.
inline constexpr const char* kCurrentCloudAiConsentVersion = "2026-11-03";

enum class CloudModelIcon { circle, roundedSun, roundedLock };

// Kept free of the turn engine's types, so runtime code can include it beside its own; the
// runtime policy turns these into the engine's capacity and ratings.
struct CloudModelCapacity {
    int contextTokens = 0;
    int outputTokens = 0;
    int maxFunctionResultCharacters = 0;
};

struct CloudThinkingLevel {
    std::string level;  // "off", "on", "low", "medium", "high", "xhigh", "max"
    int score = 0;
    std::string ratingDate;
};

struct CloudChatModel {
    std::string id;
    std::string modelKey;
    std::string displayName;
    std::string shortName;
    std::string modelLabel;
    std::string providerName;
    bool attestedEnclave = false;
    std::vector<CloudThinkingLevel> thinkingLevels;
    std::string defaultThinkingLevel;
    CloudModelCapacity capacity;
    CloudModelIcon icon = CloudModelIcon::circle;
    bool debugOnly = false;
    bool verifiable = false;
    int defaultCreditWeightBps = 10000;
};

// In table order; the first is the default cloud model.
const std::vector<CloudChatModel>& cloudChatModels();
const CloudChatModel* cloudChatModelForId(std::optional<std::string_view> id);
const CloudChatModel& cloudChatModelOrDefault(std::optional<std::string_view> id);
bool isCloudChatModelId(std::optional<std::string_view> id);

// The model whose relay stream carries "reasoning_state" pieces worth reading.
inline constexpr const char* kReasoningStateModelId = "near-glm-cloud";

bool isCurrentCloudAiConsentVersion(const std::optional<std::string>& version);

}  // namespace kestrova::ai
