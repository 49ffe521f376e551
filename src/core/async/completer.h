// Completer<T>: a value that arrives later and that any number of coroutines can wait for (a save
// in flight, the first load of a setting). complete() and completeError() may be called from any
// thread; waiters always continue on the main loop.
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/async/main_loop.h"
#include "core/async/task.h"

namespace kestrova {

namespace detail {

template <typename T>
struct CompleterState {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

    std::mutex mutex;
    std::optional<Stored> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    bool isCompleted() const { return value.has_value() || error != nullptr; }

    template <typename Set>
    void finish(Set&& set) {
        std::vector<std::coroutine_handle<>> wake;
        {
            std::lock_guard lock(mutex);
            if (isCompleted()) {
                throw std::logic_error("Completer was already completed");
            }
            set();
            wake.swap(waiters);
        }
        for (const std::coroutine_handle<> handle : wake) {
            postResumeOnMain(handle);
        }
    }

    struct Awaiter {
        explicit Awaiter(std::shared_ptr<CompleterState> completer) : state(std::move(completer)) {}
        std::shared_ptr<CompleterState> state;
        bool await_ready() const {
            std::lock_guard lock(state->mutex);
            return state->isCompleted();
        }
        bool await_suspend(std::coroutine_handle<> handle) const {
            std::lock_guard lock(state->mutex);
            if (state->isCompleted()) {
                return false;
            }
            state->waiters.push_back(handle);
            return true;
        }
        void await_resume() const noexcept {}
    };
};

}  // namespace detail

template <typename T = void>
class Completer {
    static_assert(std::is_void_v<T> || std::is_copy_constructible_v<T>,
                  "every waiter receives a copy of the value");

  public:
    Completer() : state_(std::make_shared<detail::CompleterState<T>>()) {}

    template <typename U = T>
    requires(!std::is_void_v<U>) void complete(U value) {
        state_->finish([&] { state_->value.emplace(std::move(value)); });
    }

    template <typename U = T>
    requires std::is_void_v<U>
    void complete() {
        state_->finish([&] { state_->value.emplace(true); });
    }

    void completeError(const std::exception_ptr& error) {
        state_->finish([&] { state_->error = error; });
    }

    bool isCompleted() const {
        std::lock_guard lock(state_->mutex);
        return state_->isCompleted();
    }

    // A task that ends with the value (a copy) or rethrows the error. Each call gives a new task.
    Task<T> future() const { return wait(state_); }

    // For a completer with a single waiter: the value moved to it, not copied (a long note's
    // saved row is tens of megabytes, copied on the main thread). Never beside future().
    Task<T> soleFuture() const { return wait(state_, true); }

  private:
    static Task<T> wait(std::shared_ptr<detail::CompleterState<T>> state, bool sole = false) {
        // Not `co_await Awaiter{...}`: g++ 12 destroys a braced aggregate awaiter twice.
        co_await typename detail::CompleterState<T>::Awaiter(state);
        if (state->error) {
            std::rethrow_exception(state->error);
        }
        if constexpr (!std::is_void_v<T>) {
            if (sole) {
                co_return std::move(*state->value);
            }
            co_return *state->value;
        }
    }

    std::shared_ptr<detail::CompleterState<T>> state_;
};

}  // namespace kestrova
