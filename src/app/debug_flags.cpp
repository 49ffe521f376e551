/*
 * Clears the shared profiler on each build, then yields false.
 */
#include "app/debug_flags.h"

namespace kestrova {

Task<bool> DebugPerformanceEnabledController::build() {
    debugPerformanceProfiler().reset();
    co_return false;
}

}  // namespace kestrova
