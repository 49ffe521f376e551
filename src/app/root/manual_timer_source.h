// The manual clock of the root state's tests, shared from core.
#pragma once

#include "app/root/timer_source.h"
#include "core/async/manual_timer_source.h"

namespace kestrova::app {

using kestrova::ManualTimerSource;

}  // namespace kestrova::app
