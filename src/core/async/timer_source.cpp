/*
 * Adapts Timer and the steady clock to the TimerHandle and TimerSource interfaces. Each handle
 * owns its Timer, so destroying the handle stops the callback through Timer's destructor. The
 * source holds no state, so separate instances behave alike.
 */
#include "core/async/timer_source.h"

#include "core/async/timer.h"

namespace kestrova {
namespace {

class MainLoopTimerHandle final : public TimerHandle {
  public:
    explicit MainLoopTimerHandle(Timer timer) : timer_(std::move(timer)) {}
    void cancel() noexcept override { timer_.cancel(); }
    bool isActive() const noexcept override { return timer_.isActive(); }

  private:
    Timer timer_;
};

class MainLoopTimerSource final : public TimerSource {
  public:
    std::unique_ptr<TimerHandle> oneShot(std::chrono::milliseconds delay, Callback fn) override {
        return std::make_unique<MainLoopTimerHandle>(Timer::oneShot(delay, std::move(fn)));
    }
    std::unique_ptr<TimerHandle> periodic(std::chrono::milliseconds interval,
                                          Callback fn) override {
        return std::make_unique<MainLoopTimerHandle>(Timer::periodic(interval, std::move(fn)));
    }
    std::chrono::milliseconds now() const override {
        // Cut down to whole milliseconds from an arbitrary starting point, so only differences
        // mean anything: 1500.9 ms reads as 1500.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

}  // namespace

std::shared_ptr<TimerSource> mainLoopTimerSource() {
    return std::make_shared<MainLoopTimerSource>();
}

}  // namespace kestrova
