// A TimerSource whose clock only moves when told to: tests advance it and every timer that falls
// due fires in order, periodic ones as often as they would have.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "core/async/timer_source.h"

namespace kestrova {

class ManualTimerSource final : public TimerSource {
  public:
    ManualTimerSource();
    ~ManualTimerSource() override;

    std::unique_ptr<TimerHandle> oneShot(std::chrono::milliseconds delay, Callback fn) override;
    std::unique_ptr<TimerHandle> periodic(std::chrono::milliseconds interval, Callback fn) override;
    std::chrono::milliseconds now() const override;

    // Moves the clock forward by `by`, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    // Time left on each active timer, soonest first.
    std::vector<std::chrono::milliseconds> pendingDelays() const;
    std::size_t activeCount() const;

  private:
    struct Entry;
    struct State;
    std::unique_ptr<TimerHandle> add(std::chrono::milliseconds delay,
                                     std::chrono::milliseconds interval, Callback fn);
    std::shared_ptr<State> state_;
};

}  // namespace kestrova
