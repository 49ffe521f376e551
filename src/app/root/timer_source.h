// The root state's timers come from the shared timer source in core.
#pragma once

#include "core/async/timer_source.h"

namespace kestrova::app {

using kestrova::mainLoopTimerSource;
using kestrova::TimerHandle;
using kestrova::TimerSlot;
using kestrova::TimerSource;

}  // namespace kestrova::app
