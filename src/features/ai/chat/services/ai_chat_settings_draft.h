// The rules of the chat settings view without its widgets: the model it shows when the stored id
// cannot be used here, the Model section's description and download block, when Save may be
// pressed, the built-in defaults Reset brings back, and the value Save hands back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/ai/chat/models/ai_chat_model_settings.h"
#include "features/ai/harness/common/ai_model_choices.h"
#include "features/ai/runtime/models/device_profile.h"
#include "features/ai/runtime/services/local_model_downloads_controller.h"

namespace kestrova::ai {

inline constexpr int kPreferredNameLimit = 160;
inline constexpr double kSettingsDialogMinSide = 600;
inline constexpr const char* kOwnServerIdPrefix = "ollama:";

// A model of the user's own Ollama server ("ollama:<name>").
bool isOwnServerModelId(const std::string& id);
// Blank, or an http(s) address with a host; anything else would send chats somewhere odd.
bool isValidOllamaAddress(const std::string& address);
// A valid address that is not blank.
bool isServerAddressGiven(const std::string& address);

// The id the view shows as selected and Save writes, from the draft's id.
std::string effectiveChatModelId(const std::string& currentId,
                                 const std::vector<LocalModelCompatibilityDecision>& decisions,
                                 bool cloudAvailable);

// The settings Reset brings back.
AiChatModelSettings builtInChatSettings();
// What Save returns: the draft with the effective id and the two fields as typed.
AiChatModelSettings savedChatSettings(const AiChatModelSettings& draft,
                                      const std::string& effectiveId,
                                      const std::string& instructions,
                                      const std::string& preferredName);

enum class AiSettingsContent { loading, form, unavailable };
AiSettingsContent settingsContent(const std::vector<LocalModelCompatibilityDecision>& decisions,
                                  bool catalogueEmpty, bool cloudAvailable);

// The Model section for the effective id.
struct AiSettingsModelSection {
    bool cloud = false;
    bool server = false;  // a model of the own Ollama server: no download block
    std::string description;
    bool enclaveLine = false;                // "Hardware enclave · signed responses"
    std::optional<std::string> deleteLabel;  // "Delete download · 1.2 GB" when ready
    // The download block (on-device and not ready).
    bool downloadBlock = false;
    std::string statusText;
    std::optional<double> progress;  // 0..1 while downloading; none while verifying
    bool progressRunning = false;    // downloading or verifying
    std::string downloadLabel;
    bool downloadEnabled = false;
    bool cancelOffered = false;  // "Cancel download" while bytes arrive
    std::string modelId;
    std::string modelName;
};
AiSettingsModelSection settingsModelSection(
    const std::string& effectiveId, const std::vector<LocalModelCompatibilityDecision>& decisions,
    const AiPricing& pricing, const LocalModelDownloadState& download,
    const std::optional<std::string>& serverAddress = std::nullopt);

// Save is possible for a cloud model, a model of the own server once its address is set, or an
// on-device model that is ready or on its way.
bool settingsSaveEnabled(const std::string& effectiveId, const LocalModelDownloadState& download,
                         bool serverSet = false);

// The view is a dialog when the window's shortest side is at least 600 (or unknown).
bool settingsShownAsPage(std::optional<double> shortestSide);

}  // namespace kestrova::ai
