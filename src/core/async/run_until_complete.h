// runUntilComplete (blockOn): drives the main loop until a task ends. For tests and headless entry
// points only; main thread only; never call it from UI code, which must not block.
#pragma once

#include <glib.h>

#include <atomic>
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

#include "core/async/main_loop.h"
#include "core/async/resume.h"
#include "core/async/task.h"

namespace kestrova {
namespace detail {

template <typename T>
struct BlockingSlot {
    std::optional<T> value;
    std::exception_ptr error;
    std::atomic<bool> done{false};
};

template <>
struct BlockingSlot<void> {
    std::exception_ptr error;
    std::atomic<bool> done{false};
};

// The driver frame frees itself when it ends. The slot lives on the blocked caller's stack and
// is not touched after `done` is set.
struct BlockingDriver {
    struct promise_type {
        BlockingDriver get_return_object() noexcept {
            return BlockingDriver{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

template <typename T>
BlockingDriver driveBlocking(Task<T> task, BlockingSlot<T>* slot, GMainContext* context) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            slot->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        slot->error = std::current_exception();
    }
    slot->done.store(true, std::memory_order_release);
    // The task may have ended on a worker: make sure the blocked iteration notices.
    g_main_context_wakeup(context);
}

}  // namespace detail

template <typename T>
T runUntilComplete(Task<T> task) {
    // Owning the context for the whole run makes this thread the main thread from the task's
    // first line on, before the loop dispatches anything.
    const MainContextOwnership owner;
    GMainContext* context = mainContext();
    detail::BlockingSlot<T> slot;
    detail::resumeNow(detail::driveBlocking(std::move(task), &slot, context).handle);
    while (!slot.done.load(std::memory_order_acquire)) {
        g_main_context_iteration(context, TRUE);
    }
    if (slot.error) {
        std::rethrow_exception(slot.error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*slot.value);
    }
}

}  // namespace kestrova
