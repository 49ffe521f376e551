/*
 * Holds at most one pending timer: with a 750 ms window, signals at 0, 200 and 700 ms run the
 * trigger once, at 750 ms.
 */
#include "app/root/realtime_coalescer.h"

namespace kestrova::app {

SignalCoalescer::SignalCoalescer(std::shared_ptr<TimerSource> timers,
                                 std::chrono::milliseconds window, std::function<void()> trigger)
    : timers_(std::move(timers)), window_(window), trigger_(std::move(trigger)) {}

void SignalCoalescer::signal() {
    if (pending_.isActive()) {
        return;
    }
    pending_.start(timers_->oneShot(window_, [this] {
        // Cleared first, so a signal raised inside the trigger opens a new window.
        pending_.clear();
        trigger_();
    }));
}

void SignalCoalescer::subscriptionConfirmed() {
    pending_.cancel();
    trigger_();
}

}  // namespace kestrova::app
