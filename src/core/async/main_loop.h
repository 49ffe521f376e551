// The bridge to the GLib main loop, which is the UI thread: posting work to it from any thread,
// resuming coroutines on it, and running it from tests and headless entry points.
//
// Thread rules: runOnMain and onMain may be used from any thread. bindMainContext, pumpMainLoop
// and runUntilComplete belong to the main thread.
#pragma once

#include <glib.h>

#include <coroutine>

#include "core/async/unique_function.h"

namespace kestrova {

// Binds the async layer to `context` (nullptr: the calling thread's default context) and marks
// the calling thread as the main thread. The entry point calls it once before any post; without
// it, the global default context is used.
void bindMainContext(GMainContext* context = nullptr);

// The context that main-loop work is posted to.
GMainContext* mainContext();

// True on the thread that owns the main context (while it runs the loop) or that bound it.
bool isMainThread();

// Queues `fn` on the main loop. Always posted, even from the main thread; posts run in the order
// they were made. An exception escaping `fn` goes to reportUncaughtError.
void runOnMain(UniqueFunction<void()> fn);

namespace detail {
void postResumeOnMain(std::coroutine_handle<> handle);
}  // namespace detail

// `co_await onMain()` continues on the main loop, behind everything already posted.
struct MainLoopAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const { detail::postResumeOnMain(handle); }
    void await_resume() const noexcept {}
};
inline MainLoopAwaiter onMain() noexcept {
    return {};
}

// Main thread: dispatches everything that is ready now, without waiting for timers.
void pumpMainLoop();

// Holds the main context for a scope (GLib's acquire/release); throws std::logic_error when another
// thread owns it. Used by the loop drivers above.
class MainContextOwnership {
  public:
    MainContextOwnership();
    ~MainContextOwnership();
    MainContextOwnership(const MainContextOwnership&) = delete;
    MainContextOwnership& operator=(const MainContextOwnership&) = delete;
};

}  // namespace kestrova
