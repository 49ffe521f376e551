// Where stateful holders get their timers and clock: the main loop in the app, a manual clock in
// tests, so every schedule (chores, probes, editor timers) can be checked without sleeping.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace kestrova {

// One scheduled callback; destroying or cancelling it stops it. Safe to cancel from inside the
// callback itself.
class TimerHandle {
  public:
    virtual ~TimerHandle() = default;
    virtual void cancel() noexcept = 0;
    // True until a one-shot timer fired, or until cancel().
    virtual bool isActive() const noexcept = 0;
};

class TimerSource {
  public:
    using Callback = std::function<void()>;
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<TimerHandle> oneShot(std::chrono::milliseconds delay, Callback fn) = 0;
    virtual std::unique_ptr<TimerHandle> periodic(std::chrono::milliseconds interval,
                                                  Callback fn) = 0;
    // Milliseconds on a monotonic clock (for durations only).
    virtual std::chrono::milliseconds now() const = 0;
};

// The GLib main loop and the steady clock.
std::shared_ptr<TimerSource> mainLoopTimerSource();

// An optional timer slot: starting replaces (and cancels) the previous one.
class TimerSlot {
  public:
    void start(std::unique_ptr<TimerHandle> handle) {
        cancel();
        handle_ = std::move(handle);
    }
    void cancel() noexcept {
        if (handle_) {
            handle_->cancel();
            handle_.reset();
        }
    }
    // Forgets a timer that already fired, from inside its own callback.
    void clear() noexcept { handle_.reset(); }
    // Set and still going: a periodic timer until cancelled, a one-shot until it fired.
    bool isActive() const noexcept { return handle_ && handle_->isActive(); }
    // Set at all, whether or not it already fired (the "timer field is not null" test).
    bool isSet() const noexcept { return handle_ != nullptr; }

  private:
    std::unique_ptr<TimerHandle> handle_;
};

}  // namespace kestrova
