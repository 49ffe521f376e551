// Task<T>: the coroutine type of every asynchronous operation. A task starts when it is awaited
// (or handed to spawn), resumes its awaiter with the value or rethrows the exception, and owns its
// coroutine frame. Parameters of a coroutine are taken by value: a reference parameter dangles
// after the first suspension.
#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/async/resume.h"

namespace kestrova {

template <typename T = void>
class Task;

namespace detail {

class TaskPromiseBase {
  public:
    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename Promise>
        void await_suspend(std::coroutine_handle<Promise> self) noexcept {
            if (const std::coroutine_handle<> next = self.promise().continuation_) {
                transferTo(next);
            }
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept { error_ = std::current_exception(); }
    void setContinuation(std::coroutine_handle<> continuation) noexcept {
        continuation_ = continuation;
    }

  protected:
    void rethrowIfFailed() {
        if (taken_) {
            throw std::logic_error("Task result was already taken");
        }
        taken_ = true;
        if (error_) {
            std::rethrow_exception(std::exchange(error_, nullptr));
        }
    }

  private:
    std::coroutine_handle<> continuation_;
    std::exception_ptr error_;
    bool taken_ = false;
};

template <typename T>
class TaskPromise final : public TaskPromiseBase {
  public:
    Task<T> get_return_object() noexcept;

    template <typename U>
    requires std::is_constructible_v<T, U&&>
    void return_value(U&& value) { value_.emplace(std::forward<U>(value)); }

    T takeResult() {
        rethrowIfFailed();
        return std::move(*value_);
    }

  private:
    std::optional<T> value_;
};

template <>
class TaskPromise<void> final : public TaskPromiseBase {
  public:
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void takeResult() { rethrowIfFailed(); }
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
    static_assert(!std::is_reference_v<T>, "Task<T&> is not supported; return a pointer or value");

  public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;
    using ValueType = T;

    Task() noexcept = default;
    explicit Task(Handle handle) noexcept : handle_(handle) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { destroy(); }

    // False for a default-constructed or moved-from task.
    bool valid() const noexcept { return static_cast<bool>(handle_); }

    struct Awaiter {
        Handle handle;
        bool await_ready() const noexcept { return !handle || handle.done(); }
        void await_suspend(std::coroutine_handle<> awaiting) noexcept {
            handle.promise().setContinuation(awaiting);
            detail::transferTo(handle);
        }
        T await_resume() {
            if (!handle) {
                throw std::logic_error("Awaited an empty Task");
            }
            return handle.promise().takeResult();
        }
    };

    // A task is awaited once; awaiting starts it.
    Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }
    Awaiter operator co_await() & noexcept { return Awaiter{handle_}; }

    // Starts the task without waiting for it (see spawn).
    void detach(std::string_view context = "detached task") &&;

  private:
    void destroy() noexcept {
        if (handle_) {
            std::exchange(handle_, {}).destroy();
        }
    }

    Handle handle_;
};

template <typename T>
Task<T> detail::TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}

inline Task<void> detail::TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

// Starts fire-and-forget work. It runs at once, or, when called from inside a coroutine, as soon
// as that coroutine next suspends. An exception escaping it goes to reportUncaughtError with
// `context`. The frame is freed when the task ends.
void spawn(Task<void> task, std::string_view context = "detached task");

// How many spawned tasks have started and not yet ended (tests wait for zero before they end, so
// work still in flight does not outlive what it points to).
int runningDetachedTasks() noexcept;

namespace detail {
template <typename T>
Task<void> discardResult(Task<T> task) {
    (void)co_await std::move(task);
}
}  // namespace detail

template <typename T>
void spawn(Task<T> task, std::string_view context = "detached task") {
    spawn(detail::discardResult(std::move(task)), context);
}

template <typename T>
void Task<T>::detach(std::string_view context) && {
    spawn(std::move(*this), context);
}

}  // namespace kestrova
