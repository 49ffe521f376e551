// The settings of one conversation (or the defaults of new ones): which model answers, the
// user's extra instructions and name, the thinking level, which notes the assistant may read,
// and two consent flags; with the JSON form they are stored in.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "features/ai/harness/common/ai_thinking_level.h"

namespace kestrova::ai {

inline std::optional<AiThinkingLevel> thinkingLevelNamed(std::string_view name) {
    return tryParseThinkingLevel(name);
}

inline constexpr const char* kDefaultChatModelId = "gemma-4-e2b";
inline constexpr const char* kDefaultCloudChatModelId = "sarvo-cloud";

struct AiChatModelSettingsChange {
    std::optional<std::string> chatModelId;
    std::optional<std::string> systemPrompt;
    std::optional<std::string> preferredName;
    std::optional<AiThinkingLevel> thinking;
    std::optional<bool> includeArchivedThoughts;
    std::optional<bool> includeSensitiveThoughts;
    std::optional<bool> acceptedSensitiveCloudWarning;
};

struct AiChatModelSettings {
    std::string chatModelId = kDefaultChatModelId;
    std::string systemPrompt;
    std::string preferredName;
    std::optional<AiThinkingLevel> thinking;
    bool includeArchivedThoughts = false;
    bool includeSensitiveThoughts = false;
    bool acceptedSensitiveCloudWarning = false;
    // Carried through copies and JSON; nothing here sets it.
    bool reviewBelowIntelligenceGate = false;

    // A field not given keeps its value; the thinking level cannot go back to none this way.
    AiChatModelSettings copyWith(const AiChatModelSettingsChange& change) const;
    nlohmann::ordered_json toJson() const;
    // Every key read on its own: what does not fit reads as its default.
    static AiChatModelSettings fromJson(const nlohmann::ordered_json& json);
    // A debug-only cloud model stored by an earlier build answers as the default cloud model.
    static std::string resolveStoredModelId(const std::string& id);
    // The retired built-in instruction reads as no instruction.
    static std::string cleanSystemPrompt(const std::string& prompt);
    static std::string normalizeModelId(const std::string& id, bool localModelsAllowed);
    static AiChatModelSettings withAllowedModel(const AiChatModelSettings& settings,
                                                bool localModelsAllowed);

    friend bool operator==(const AiChatModelSettings&, const AiChatModelSettings&) = default;
};

}  // namespace kestrova::ai
