/*
 * Maps a chosen model id to the service that answers for it, or to a service whose answer is the
 * reason it can't run. localAiServiceForModel tests the id in a fixed order: the own-server
 * prefix, then the cloud lookup, then the on-device catalogue. An id the cloud lookup knows
 * therefore never reaches the on-device branch. effectiveLocalChatModel works separately and picks
 * the on-device model to show or use in place of an id that has none. Nothing is kept between
 * calls; gates and sources arrive as arguments.
 */
#include "features/ai/runtime/services/local_ai_selection.h"

#include "features/ai/runtime/services/scheduled_local_ai_service.h"

namespace kestrova::ai {
namespace {

std::shared_ptr<LocalAiService> unavailable(std::string message) {
    return std::make_shared<UnavailableSelectedAiService>(std::move(message));
}

// compare clamps the count to the text's length, so a text shorter than the prefix, such as "oll",
// compares unequal instead of reading past its end.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// No LiteRT-LM library exists for this platform: its ids (and unknown ids, which that runtime
// would have answered with its default model) get a reason instead of a failing runtime.
std::shared_ptr<LocalAiService> onDeviceService(const std::string& modelId,
                                                const LocalAiGates& gates,
                                                const LocalAiServiceSources& sources) {
    const LocalChatModel model = chatModelForId(modelId);
    // Tested before the llama.cpp gate, so the reason names the model instead of blaming a library
    // that would not help it.
    if (model.runtime == LocalModelRuntime::liteRt || !model.platforms.contains(kThisPlatform)) {
        return unavailable(model.displayName + " is not packaged for " + kThisPlatform +
                           ". Select another model.");
    }
    // The source is checked as well as the gate because calling an empty std::function throws.
    if (!gates.llamaAvailable || !sources.llamaService) {
        return unavailable("This build does not include llama.cpp. Select another model.");
    }
    return sources.llamaService();
}

}  // namespace

std::shared_ptr<LocalAiService> localAiServiceForModel(const std::string& modelId,
                                                       const LocalAiGates& gates,
                                                       const LocalAiServiceSources& sources) {
    if (startsWith(modelId, kOllamaIdPrefix)) {
        // "ollama:abc" asks for the model "abc". A missing factory and a factory that returns null
        // both end in the unavailable reason below.
        auto bridge =
            sources.ollamaBridge
                ? sources.ollamaBridge(modelId.substr(std::string(kOllamaIdPrefix).size()))
                : nullptr;
        if (!bridge) {
            return unavailable(
                "Models on your own server are not available in this build. Select another "
                "model.");
        }
        return std::make_shared<ReleasingLocalAiService>(std::move(bridge),
                                                         sources.releaseOnDevice);
    }
    // Without a cloud lookup every remaining id counts as on-device.
    const auto cloud = sources.cloudModel ? sources.cloudModel(modelId) : std::nullopt;
    if (!cloud) {
        if (gates.onDevice) {
            return onDeviceService(modelId, gates, sources);
        }
        return unavailable(gates.cloudAvailable
                               ? "On-device AI is unavailable on this platform. Select a cloud "
                                 "model to continue."
                               : "AI is unavailable on this platform.");
    }
    // Comes before the availability test, so a release build gives this reason even when cloud AI
    // is on.
    if (cloud->debugOnly && !gates.debugBuild) {
        return unavailable("This model is available in debug builds only. Select another model.");
    }
    if (gates.cloudAvailable && sources.cloudService) {
        return sources.cloudService(modelId);
    }
    return unavailable(
        gates.onDevice ? cloud->label + " is unavailable. Select on-device AI to continue."
                       : cloud->label + " is unavailable, and this platform has no on-device AI.");
}

ResolvedLocalChatModel effectiveLocalChatModel(
    const std::optional<std::string>& modelId,
    const std::optional<std::vector<LocalModelLevel>>& decisions,
    const std::function<bool(const std::string&)>& isCloudModel,
    const std::function<LocalChatModel(const std::string& name)>& ollamaModel) {
    if (modelId && startsWith(*modelId, kOllamaIdPrefix) && ollamaModel) {
        return {ollamaModel(modelId->substr(std::string(kOllamaIdPrefix).size())), false};
    }
    if (auto known = localChatModelForId(modelId)) {
        return {std::move(*known), false};
    }
    const bool replaces = modelId && isCloudModel && isCloudModel(*modelId);
    auto offered = offeredLocalChatModels();
    if (decisions) {
        // Walks from the back, so the last offered model that isn't unsupported wins. With A
        // recommended, B availableWithWarning and C unsupported, the result is B, not A.
        for (auto it = offered.rbegin(); it != offered.rend(); ++it) {
            for (const auto& decision : *decisions) {
                if (decision.modelId == it->id &&
                    decision.level != LocalModelCompatibilityLevel::unsupported) {
                    return {*it, replaces};
                }
            }
        }
    }
    // Before any decision exists (or when none fits) the first model this platform offers
    // stands in: the catalogue's default is not packaged here.
    return {offered.empty() ? defaultLocalChatModel() : offered.front(), replaces};
}

}  // namespace kestrova::ai
