/*
 * Gives runtime selection a cloud model's name and debug flag, and wraps bridges as services.
 */
#include "features/ai/cloud/bridge/cloud_selection.h"

namespace kestrova::ai {

std::optional<CloudChatModelInfo> cloudChatModelInfo(const std::string& id) {
    const auto* model = cloudChatModelForId(id);
    if (!model) {
        return std::nullopt;
    }
    return CloudChatModelInfo{model->displayName, model->debugOnly};
}

std::function<std::shared_ptr<LocalAiService>(const std::string&)> cloudServiceSource(
    std::function<std::shared_ptr<LocalAiBridge>(const std::string&)> makeBridge) {
    return [makeBridge = std::move(makeBridge)](const std::string& id) {
        // The id is not checked here, and each call wraps what makeBridge returns in a new
        // service.
        return std::make_shared<BridgeLocalAiService>(makeBridge(id));
    };
}

}  // namespace kestrova::ai
