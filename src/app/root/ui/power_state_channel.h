// The power-saving question on the "kestrova/power_state" channel, as the root state's port.
// No handler (there is none on Linux), no answer or an error all mean "not saving power".
#pragma once

#include <functional>
#include <optional>

#include "core/async/task.h"
#include "engine/method_channel.h"

namespace kestrova::app {

inline constexpr const char* kPowerStateChannel = "kestrova/power_state";

std::function<Task<std::optional<bool>>()> powerStateQuery(
    engine::Messenger& messenger = engine::Messenger::instance());

}  // namespace kestrova::app
