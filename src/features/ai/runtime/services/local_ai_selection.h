// Which service answers for a chosen model id, and the reason text when none can; and the
// on-device model that stands in when the chosen id cannot run here.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/runtime/models/local_chat_model.h"
#include "features/ai/runtime/services/local_ai_service.h"

namespace kestrova::ai {

inline constexpr const char* kOllamaIdPrefix = "ollama:";

struct CloudChatModelInfo {
    std::string label;
    bool debugOnly = false;
};

// What this build and this moment offer.
struct LocalAiGates {
    bool onDevice = true;         // on-device AI is part of this build
    bool cloudAvailable = false;  // signed in, and cloud AI not paused
    bool llamaAvailable = false;  // the llama.cpp library can be loaded
    bool debugBuild = false;
};

// The services and bridges selection hands out; each is made by the caller's owner.
struct LocalAiServiceSources {
    std::function<std::optional<CloudChatModelInfo>(const std::string& id)> cloudModel;
    std::function<std::shared_ptr<LocalAiService>()> llamaService;
    // None when no Ollama endpoint is configured.
    std::function<std::shared_ptr<LocalAiBridge>(const std::string& modelName)> ollamaBridge;
    std::function<std::shared_ptr<LocalAiService>(const std::string& id)> cloudService;
    LocalAiReleaseAction releaseOnDevice;
};

std::shared_ptr<LocalAiService> localAiServiceForModel(const std::string& modelId,
                                                       const LocalAiGates& gates,
                                                       const LocalAiServiceSources& sources);

enum class LocalModelCompatibilityLevel { recommended, availableWithWarning, unsupported };

struct LocalModelLevel {
    std::string modelId;
    LocalModelCompatibilityLevel level = LocalModelCompatibilityLevel::unsupported;
};

struct ResolvedLocalChatModel {
    LocalChatModel model;
    bool replacesCloudModel = false;
    bool operator==(const ResolvedLocalChatModel&) const = default;
};

// `decisions` is none while they are still being computed. An "ollama:" id resolves through
// `ollamaModel` (a model with only that name when the server does not list it).
ResolvedLocalChatModel effectiveLocalChatModel(
    const std::optional<std::string>& modelId,
    const std::optional<std::vector<LocalModelLevel>>& decisions,
    const std::function<bool(const std::string&)>& isCloudModel,
    const std::function<LocalChatModel(const std::string& name)>& ollamaModel);

}  // namespace kestrova::ai
