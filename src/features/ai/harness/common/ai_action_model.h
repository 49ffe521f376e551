// The model that runs a one-shot AI action on a note (such as formatting a section), whether it
// is usable on this build, whether the note leaves the computer, and the provider disclosure
// every model carries.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/ai/harness/common/ai_turn_model.h"

namespace kestrova::ai {

enum class AiProviderAssurance { standard, onDevice, selfHosted, attestedEnclave };

struct AiProviderDisclosure {
    std::string provider;
    AiProviderAssurance assurance = AiProviderAssurance::standard;
    static AiProviderDisclosure onDevice() { return {"On device", AiProviderAssurance::onDevice}; }
    bool operator==(const AiProviderDisclosure&) const = default;
};

// The small icons shown next to a model's name, in order.
enum class AiDisclosureMarker { privateLock, gap, server, cloud };
std::vector<AiDisclosureMarker> disclosureMarkers(AiProviderAssurance assurance);

struct AiActionModelReady {
    std::string id;
    std::string name;
    std::optional<AiTurnModel> localModel;  // present when the action runs on this computer
    bool replacesCloudModel = false;
    bool runsInCloud() const { return !localModel; }
};

struct AiActionModelUnavailable {
    std::string reason;
};

using AiActionModel = std::variant<AiActionModelReady, AiActionModelUnavailable>;

// What choosing an action model reads of the app: the cloud gate, the on-device switch, the
// cloud chat models and the effective on-device model for an id.
struct AiActionModelInputs {
    bool cloudAvailable = false;
    bool onDeviceEnabled = false;
    // The display name of a cloud chat model id; none when the id names no cloud model.
    std::function<std::optional<std::string>(const std::string&)> cloudModelName;
    // The on-device model that stands in for an id, and whether it replaces a cloud model.
    std::function<std::pair<AiTurnModel, bool>(const std::string&)> effectiveLocalModel;
};

inline constexpr const char* kDefaultCloudModelId = "sarvo-cloud";

AiActionModel chooseAiActionModel(const std::optional<std::string>& chatModelId,
                                  const AiActionModelInputs& inputs);

namespace AiSensitiveActionTexts {
inline constexpr const char* kTitle = "You're about to AI-format a sensitive thought";
// The model's name followed by where the note goes.
std::string body(const std::string& modelName);
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kAllow = "Allow";
}  // namespace AiSensitiveActionTexts

// Only a sensitive note that would leave the computer needs the user's confirmation.
inline bool needsSensitiveConfirmation(bool noteIsSensitive, bool runsInCloud) {
    return noteIsSensitive && runsInCloud;
}

}  // namespace kestrova::ai
