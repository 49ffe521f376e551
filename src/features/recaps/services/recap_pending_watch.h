// The watched pending state: re-read after every write to the cards table, like any watched
// query, and also on a repeating timer while someone listens, so that the 07:00 threshold takes
// effect without a write. The timer lives exactly as long as the subscription.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/async/stream.h"
#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "features/recaps/models/recap_series_types.h"

namespace kestrova::recaps {

inline constexpr std::chrono::seconds kRecapPendingRecheck{60};

// `writes` re-reads on writes; `read` gives the state afresh for each tick of `timers`.
Stream<RecapPendingState> pendingStateWithTicks(Stream<RecapPendingState> writes,
                                                std::function<Task<RecapPendingState>()> read,
                                                std::shared_ptr<TimerSource> timers);

}  // namespace kestrova::recaps
