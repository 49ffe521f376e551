// afterFrame: work to run once the next frame has been rendered (scroll-to, measuring, focus).
// The headless core cannot see frames; the UI layer installs a scheduler tied to its frame clock.
// Until then a low-priority idle (after pending redraws) stands in. Main thread only.
#pragma once

#include <coroutine>
#include <functional>

#include "core/async/unique_function.h"

namespace kestrova {

// Given the callback, arranges for it to run once after the next rendered frame.
using FrameScheduler = std::function<void(UniqueFunction<void()>)>;

// Installs the scheduler; an empty one restores the idle default.
void setFrameScheduler(FrameScheduler scheduler);

// An exception escaping `callback` goes to reportUncaughtError.
void afterFrame(UniqueFunction<void()> callback);

// `co_await nextFrame()` continues after the next rendered frame.
struct FrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const;
    void await_resume() const noexcept {}
};
inline FrameAwaiter nextFrame() noexcept {
    return {};
}

}  // namespace kestrova
