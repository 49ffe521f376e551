// Turns a burst of "something changed" signals from other devices into one trigger per window:
// the first signal opens the window, later ones inside it are absorbed, and the trigger runs when
// it closes. A confirmed subscription triggers at once (catching up on what was missed).
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "app/root/timer_source.h"

namespace kestrova::app {

class SignalCoalescer {
  public:
    SignalCoalescer(std::shared_ptr<TimerSource> timers, std::chrono::milliseconds window,
                    std::function<void()> trigger);

    void signal();
    void subscriptionConfirmed();
    void cancel() noexcept { pending_.cancel(); }
    bool pending() const noexcept { return pending_.isActive(); }

  private:
    std::shared_ptr<TimerSource> timers_;
    std::chrono::milliseconds window_;
    std::function<void()> trigger_;
    TimerSlot pending_;
};

}  // namespace kestrova::app
