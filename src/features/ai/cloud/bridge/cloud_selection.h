// What runtime selection needs of the cloud runtime: the table entry of a cloud model id, and
// the service that answers through a cloud bridge.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/ai/cloud/bridge/cloud_ai_bridge.h"
#include "features/ai/runtime/services/local_ai_selection.h"

namespace kestrova::ai {

std::optional<CloudChatModelInfo> cloudChatModelInfo(const std::string& id);

// A service per cloud model id over bridges that `makeBridge` gives (cloudAiBridgeFor in the app).
std::function<std::shared_ptr<LocalAiService>(const std::string&)> cloudServiceSource(
    std::function<std::shared_ptr<LocalAiBridge>(const std::string&)> makeBridge);

}  // namespace kestrova::ai
