#include "features/ai/harness/common/ai_action_model.h"

namespace kestrova::ai {

std::vector<AiDisclosureMarker> disclosureMarkers(AiProviderAssurance assurance) {
    using M = AiDisclosureMarker;
    using A = AiProviderAssurance;
    // The order of the checks is the order of the icons: selfHosted gives privateLock, gap,
    // server; attestedEnclave gives privateLock, gap, cloud; onDevice gives privateLock alone.
    std::vector<M> markers;
    if (assurance != A::standard)
        markers.push_back(M::privateLock);
    if (assurance == A::selfHosted || assurance == A::attestedEnclave)
        markers.push_back(M::gap);
    if (assurance == A::selfHosted)
        markers.push_back(M::server);
    if (assurance == A::standard || assurance == A::attestedEnclave)
        markers.push_back(M::cloud);
    return markers;
}

AiActionModel chooseAiActionModel(const std::optional<std::string>& chatModelId,
                                  const AiActionModelInputs& inputs) {
    // A lookup that was not supplied counts as knowing no cloud model, where calling the empty
    // function would throw.
    const auto cloudName = [&](const std::string& id) -> std::optional<std::string> {
        return inputs.cloudModelName ? inputs.cloudModelName(id) : std::nullopt;
    };
    const std::string requested = chatModelId.value_or("");
    const bool namesCloud = chatModelId && cloudName(requested).has_value();
    // With on-device AI off, an absent id or one that names no cloud model becomes the default
    // cloud model. With it on, the id stays as requested, so effectiveLocalModel can resolve it.
    const std::string effective =
        inputs.onDeviceEnabled || namesCloud ? requested : kDefaultCloudModelId;
    if (const auto name = cloudName(effective); name && inputs.cloudAvailable) {
        return AiActionModelReady{effective, *name, std::nullopt, false};
    }
    if (inputs.onDeviceEnabled && inputs.effectiveLocalModel) {
        auto [model, replaces] = inputs.effectiveLocalModel(effective);
        // The id and name are copied out before model is moved into the result.
        const std::string id = model.id;
        const std::string name = model.displayName;
        return AiActionModelReady{id, name, std::move(model), replaces};
    }
    const auto name = cloudName(effective).value_or(cloudName(kDefaultCloudModelId).value_or(""));
    return AiActionModelUnavailable{name +
                                    " is unavailable, and this platform has no on-device AI."};
}

std::string AiSensitiveActionTexts::body(const std::string& modelName) {
    // The note leaves this desktop, not a phone: say so plainly.
    return modelName +
           " runs on servers, not your device. This thought leaves this computer to be read.";
}

}  // namespace kestrova::ai
