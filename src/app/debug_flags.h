// Developer switches: the two display flags of list_display_flags.h (on) and the performance
// overlay's switch (off) over the profiler of core/log/performance_profiler.h. In this build the
// switches are fixed; they exist so that the views that read them have something definite to read.
#pragma once

#include "core/async/task.h"
#include "core/log/performance_profiler.h"
#include "core/state/future_provider.h"
#include "core/state/notifier.h"
#include "notes/providers/list_display_flags.h"

namespace kestrova {

// Whether the frame shows the performance overlay. Always off: building it resets the profiler
// (so nothing recorded earlier lingers) and then gives false.
class DebugPerformanceEnabledController : public AsyncNotifier<bool> {
  public:
    Task<bool> build() override;
};

inline const auto debugPerformanceEnabledProvider =
    AsyncNotifierProvider<DebugPerformanceEnabledController>(
        {.name = "debugPerformanceEnabledProvider"});

}  // namespace kestrova
