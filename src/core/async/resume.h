// How suspended coroutines are resumed. Nothing here relies on the compiler turning symmetric
// transfer into a tail call (g++ does not at -O0), so that long chains of awaits that finish at
// once run in constant stack space in every build: a coroutine that hands control to another one
// queues it on the innermost resume loop of its thread instead of calling into it.
#pragma once

#include <coroutine>

namespace kestrova::detail {

// Runs `handle` and every coroutine it hands control to, on a fresh loop of this thread. Used by
// callbacks that wake a coroutine (main-loop posts, workers, timers, stream events).
void resumeNow(std::coroutine_handle<> handle) noexcept;

// Hands control to `handle` from inside a running coroutine: queued on the innermost loop of this
// thread, or run on a new one when there is none.
void transferTo(std::coroutine_handle<> handle) noexcept;

}  // namespace kestrova::detail
