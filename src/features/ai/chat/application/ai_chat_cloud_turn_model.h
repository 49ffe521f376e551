// What the turn engine reads of a cloud chat model (its capacity and thinking levels), from the
// fixed cloud model table; the reply engine's `cloudTurnModel` factory.
#pragma once

#include <optional>
#include <string>

#include "features/ai/harness/common/ai_turn_engine.h"

namespace kestrova::ai {

// None for an id that names no cloud model.
std::optional<AiCloudTurnModel> cloudTurnModelFor(const std::string& cloudModelId);

}  // namespace kestrova::ai
