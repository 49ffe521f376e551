// The time source of the tool loop: a monotonic "now" and cancellable sleeps. The loop's
// stopwatches, call timeouts and active deadlines all go through it, so tests can run a
// 900-second deadline in no time with a fake clock.
#pragma once

#include <chrono>
#include <memory>

#include "core/async/cancellation.h"
#include "core/async/task.h"
#include "core/async/unique_function.h"

namespace kestrova::ai {

// A scheduled callback; destroying it cancels the callback (also from inside it).
class AiLoopTimer {
  public:
    virtual ~AiLoopTimer() = default;
};

class AiLoopClock {
  public:
    virtual ~AiLoopClock() = default;
    virtual std::chrono::milliseconds now() const = 0;
    // Continues on the main loop after `duration`; throws OperationCancelled when `token` is
    // cancelled first.
    virtual Task<void> sleep(std::chrono::milliseconds duration, CancellationToken token) = 0;
    // Runs `callback` on the main loop after `duration` unless the timer is destroyed first.
    // Cheaper than a cancelled sleep, which unwinds with an exception: every call's time limit
    // is one of these.
    [[nodiscard]] virtual std::unique_ptr<AiLoopTimer> schedule(
        std::chrono::milliseconds duration, UniqueFunction<void()> callback) = 0;
};

// The steady clock and the main loop's timers.
std::shared_ptr<AiLoopClock> systemLoopClock();

}  // namespace kestrova::ai
