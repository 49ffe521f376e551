/*
 * Serves the tool loop's time from the steady clock and hands its waits to the async timers,
 * through one shared object without state of its own that systemLoopClock gives to each caller.
 */
#include "features/ai/harness/tools/ai_loop_clock.h"

#include "core/async/timer.h"

namespace kestrova::ai {
namespace {

class SystemLoopClock final : public AiLoopClock {
  public:
    std::chrono::milliseconds now() const override {
        // The count starts at the steady clock's own epoch, so a reading means something only when
        // compared with another one.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    Task<void> sleep(std::chrono::milliseconds duration, CancellationToken token) override {
        co_await delay(duration, std::move(token));
    }
    std::unique_ptr<AiLoopTimer> schedule(std::chrono::milliseconds duration,
                                          UniqueFunction<void()> callback) override {
        auto timer = std::make_unique<SystemTimer>();
        // The returned object owns the Timer, so a caller must keep it for as long as the callback
        // is still wanted.
        timer->timer = Timer::oneShot(duration, std::move(callback));
        return timer;
    }

  private:
    struct SystemTimer final : AiLoopTimer {
        Timer timer;
    };
};

}  // namespace

std::shared_ptr<AiLoopClock> systemLoopClock() {
    static const std::shared_ptr<AiLoopClock> clock = std::make_shared<SystemLoopClock>();
    return clock;
}

}  // namespace kestrova::ai
