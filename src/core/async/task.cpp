/*
 * Runs a Task<void> that nobody awaits by wrapping it in a coroutine that owns the task. spawn
 * creates the wrapper suspended and hands its handle to transferTo. The wrapper's promise counts
 * itself in detachedRuns for as long as its frame exists.
 */
#include "core/async/task.h"

#include <atomic>
#include <string>

#include "core/platform/error_hooks.h"

namespace kestrova {
namespace {

std::atomic<int> detachedRuns{0};

// The frame of a detached run frees itself when it ends (final_suspend never suspends).
struct DetachedRun {
    struct promise_type {
        promise_type() noexcept { detachedRuns.fetch_add(1, std::memory_order_relaxed); }
        ~promise_type() { detachedRuns.fetch_sub(1, std::memory_order_relaxed); }
        promise_type(const promise_type&) = delete;
        promise_type& operator=(const promise_type&) = delete;
        DetachedRun get_return_object() noexcept {
            return DetachedRun{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept {
            reportUncaughtError(std::current_exception(), "detached task");
        }
    };
    std::coroutine_handle<promise_type> handle;
};

// Both parameters live in the frame: the text behind the caller's string_view may be gone when an
// error is reported.
DetachedRun runDetached(Task<void> task, std::string context) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaughtError(std::current_exception(), context);
    }
}

}  // namespace

void spawn(Task<void> task, std::string_view context) {
    // Awaiting an empty task would throw logic_error and be reported; here it is ignored and not
    // counted.
    if (!task.valid()) {
        return;
    }
    detail::transferTo(runDetached(std::move(task), std::string(context)).handle);
}

int runningDetachedTasks() noexcept {
    return detachedRuns.load(std::memory_order_relaxed);
}

}  // namespace kestrova
