// Timers on the main loop: Timer (one-shot or periodic, stopped when destroyed or cancelled) and
// `co_await delay(duration, token)`. Main thread only.
#pragma once

#include <chrono>
#include <coroutine>
#include <memory>

#include "core/async/cancellation.h"
#include "core/async/unique_function.h"

namespace kestrova {

namespace detail {
class TimerState;
class DelayState;
}  // namespace detail

// Owns a scheduled callback. cancel() and destruction are safe from inside the callback itself.
// An exception escaping the callback goes to reportUncaughtError; a periodic timer keeps running.
class Timer {
  public:
    Timer() noexcept;
    ~Timer();
    Timer(Timer&& other) noexcept;
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    [[nodiscard]] static Timer oneShot(std::chrono::milliseconds delay,
                                       UniqueFunction<void()> callback);
    [[nodiscard]] static Timer periodic(std::chrono::milliseconds interval,
                                        UniqueFunction<void()> callback);

    void cancel() noexcept;
    // True until a one-shot timer has fired, or until cancel().
    bool isActive() const noexcept;
    // How many times the callback has run.
    int tick() const noexcept;

  private:
    explicit Timer(std::shared_ptr<detail::TimerState> state) noexcept;
    std::shared_ptr<detail::TimerState> state_;
};

// `co_await delay(d, token)` continues on the main loop after `d`, or throws OperationCancelled
// when `token` is (or becomes) cancelled first.
class DelayAwaiter {
  public:
    DelayAwaiter(std::chrono::milliseconds duration, CancellationToken token);
    bool await_ready() const noexcept { return token_.isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume();

  private:
    std::chrono::milliseconds duration_;
    CancellationToken token_;
    std::shared_ptr<detail::DelayState> state_;
};

inline DelayAwaiter delay(std::chrono::milliseconds duration, CancellationToken token = {}) {
    return DelayAwaiter(duration, std::move(token));
}

}  // namespace kestrova
