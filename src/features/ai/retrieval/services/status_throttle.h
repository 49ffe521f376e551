// Delivers values at most once per interval: a value within the interval of the last delivery
// waits for a timer, and only the latest waiting value is delivered. Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "core/async/timer.h"

namespace kestrova::retrieval {

// With an interval of 300 ms and a delivery at 0, a value at 100 starts a 200 ms timer, a value at
// 250 replaces it, and the timer delivers that second value at about 300.
template <typename T>
class StatusThrottle {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit StatusThrottle(std::chrono::milliseconds interval = std::chrono::milliseconds(300),
                            Clock clock = &std::chrono::steady_clock::now)
        : interval_(interval), clock_(std::move(clock)) {}

    // Must be called before the first emit, since calling an empty std::function throws.
    void setDeliver(std::function<void(T)> deliver) { deliver_ = std::move(deliver); }

    void emit(T value) {
        const auto now = clock_();
        if (last_ && now - *last_ < interval_) {
            pending_ = std::move(value);
            // A running timer is kept: its end depends on the last delivery, not on the newest
            // value.
            if (!timer_.isActive()) {
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                    interval_ - (now - *last_));
                timer_ = Timer::oneShot(wait, [this] { fire(); });
            }
            return;
        }
        timer_.cancel();
        pending_.reset();
        // Set before delivering, so that an emit made inside the callback is already held back.
        last_ = now;
        deliver_(std::move(value));
    }

    // last_ is kept, so a value emitted soon after a cancel may still have to wait.
    void cancel() {
        timer_.cancel();
        pending_.reset();
    }

  private:
    void fire() {
        if (!pending_) {
            return;
        }
        last_ = clock_();
        // The value is taken out and pending_ cleared before the call, so that a value emitted by
        // the callback can wait in pending_ without being erased.
        T value = std::move(*pending_);
        pending_.reset();
        deliver_(std::move(value));
    }

    std::chrono::milliseconds interval_;
    Clock clock_;
    std::function<void(T)> deliver_;
    std::optional<std::chrono::steady_clock::time_point> last_;
    std::optional<T> pending_;
    Timer timer_;
};

}  // namespace kestrova::retrieval
