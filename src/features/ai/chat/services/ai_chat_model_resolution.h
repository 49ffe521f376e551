// Which model answers one reply: the cloud model when cloud AI is available, an Ollama model as
// the server describes it, or an on-device catalogue entry checked on disk and, when its files
// are not usable, the nearest smaller entry whose files are ready (for this reply only); and the
// context window the device sized for it.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/runtime/models/device_profile.h"
#include "features/ai/runtime/models/local_chat_model.h"
#include "features/ai/runtime/models/local_model_failures.h"
#include "features/ai/runtime/ollama/ollama_model_info.h"
#include "features/ai/runtime/services/local_ai_selection.h"

namespace kestrova::ai {

// A failure of the chat's own state (a cloud model chosen while cloud AI is unavailable); its
// text is what the user sees.
class AiChatModelChoiceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct LocalChatModelResolution {
    LocalChatModel requested;
    LocalChatModel resolved;
    LocalModelIntegrityStatus integrity = LocalModelIntegrityStatus::ready;

    bool isFallback() const { return requested.id != resolved.id; }
    // "<requested> has an incomplete download; using <resolved> for this reply."
    std::string notice() const;
};

using ModelIntegrityCheck = std::function<Task<LocalModelIntegrityStatus>(std::string modelId)>;

// The entry of the id (the default entry for none, blank or unknown) when its files are ready,
// else the nearest entry before it in the catalogue whose files are; LocalModelUnavailableException
// with the requested entry's status when there is none. A failing check fails the resolution.
Task<LocalChatModelResolution> resolveChatModel(ModelIntegrityCheck check, std::string modelId,
                                                std::vector<LocalChatModel> catalog);
Task<LocalChatModelResolution> resolveChatModel(ModelIntegrityCheck check, std::string modelId);

// The model an "ollama:" id names, as the server's list describes it; a model with only that
// name when the list does not hold it.
LocalChatModel ollamaChatModelFor(const std::vector<OllamaModelInfo>& models,
                                  const std::string& modelId,
                                  const std::optional<std::string>& endpoint);

using OllamaModelListing = std::function<Task<std::vector<OllamaModelInfo>>()>;
// Never fails: a listing that cannot be read counts as an empty list.
Task<LocalChatModel> ollamaChatModel(OllamaModelListing listing, std::string modelId,
                                     std::optional<std::string> endpoint);

enum class LocalAiBridgeKind { gemmaPlugin, other };

// What the choice of a reply's model reads from the app; every member may be left empty in tests
// that do not reach it.
struct ChatRunModelSources {
    std::function<bool()> cloudAiAvailable;
    // The text of cloudModelAccessMessage for the id (why a cloud model cannot be used now).
    std::function<std::string(const std::string& modelId)> cloudAccessMessage;
    OllamaModelListing ollamaModels;
    std::function<std::optional<std::string>()> ollamaEndpoint;
    // None when the on-device bridge is not configured (the run fails).
    std::function<std::optional<LocalAiBridgeKind>()> bridgeKind;
    ModelIntegrityCheck integrityCheck;
    std::function<std::vector<LocalChatModel>()> catalog;
    // Started without waiting after a fallback, so the settings show the requested model's state.
    std::function<void(const std::string& modelId)> refreshModel;
    // The progress item of a fallback: message and details.
    std::function<void(const std::string& message, const std::string& details)> recordFallback;
    // None while the device's compatibility decisions are not loaded.
    std::function<std::optional<std::vector<LocalModelCompatibilityDecision>>()> decisions;
    // True when the reply was stopped meanwhile: no fallback is recorded then.
    std::function<bool()> stopped;
};

struct ChatRunModelChoice {
    const CloudChatModel* cloudModel = nullptr;
    bool isOllama = false;
    // For a cloud run the catalogue entry of the id or the default entry: it only stands in for
    // device-side decisions.
    LocalChatModel model;
    std::optional<LocalChatModelResolution> resolution;
    std::optional<int> deviceContextSize;
};

Task<ChatRunModelChoice> chooseChatRunModel(ChatRunModelSources sources, std::string modelId);

}  // namespace kestrova::ai
