// StartedTask<T>: a task that runs from the moment it is made (at once, or at the maker's next
// suspension), so that it overlaps with whatever the maker awaits meanwhile, such as the next
// page of a download read while the current one is stored. result() waits for its value or
// rethrows its error; a maker that leaves early awaits settle() so no work outlives it.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/async/completer.h"
#include "core/async/task.h"

namespace kestrova {

template <typename T>
class StartedTask {
  public:
    explicit StartedTask(Task<T> task) : state_(std::make_shared<State>()) {
        spawn(run(std::move(task), state_), "started task");
    }

    // The value (moved out: awaited once) or the task's error.
    Task<T> result() { return take(state_); }
    // Waits for the end and drops the outcome.
    Task<void> settle() { return state_->done.future(); }

  private:
    struct State {
        Completer<void> done;
        std::optional<T> value;
        std::exception_ptr error;
    };

    static Task<void> run(Task<T> task, std::shared_ptr<State> state) {
        try {
            state->value.emplace(co_await std::move(task));
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done.complete();
    }

    static Task<T> take(std::shared_ptr<State> state) {
        co_await state->done.future();
        if (state->error) {
            std::rethrow_exception(state->error);
        }
        co_return std::move(*state->value);
    }

    std::shared_ptr<State> state_;
};

// Awaits `task`. When it fails, the work already started after it (`ahead`, if any) ends first,
// so none of it outlives the caller, and then the failure goes on.
template <typename T, typename A>
Task<T> awaitLettingAheadEnd(Task<T> task, std::optional<StartedTask<A>>& ahead) {
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            value.emplace(co_await std::move(task));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (ahead) {
            auto settling = ahead->settle();
            co_await std::move(settling);
        }
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*value);
    }
}

}  // namespace kestrova
