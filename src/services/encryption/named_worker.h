// Runs one job on a new, named thread and continues on the main loop with its result, so that
// cipher work and Argon2id never run on the UI thread and each job is visible by name in a
// debugger. The thread is owned by the awaiting coroutine and joined once the result is back.
#pragma once

#include <pthread.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "core/async/completer.h"
#include "core/async/task.h"

namespace kestrova::services {

// Linux keeps at most 15 characters of a thread name.
inline void nameCurrentThread(const std::string& name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

// Runs `job` where it is called and hands its result, or the exception it threw, to `done`.
template <typename R, typename F>
void completeWithJob(Completer<R>& done, F& job) {
    std::optional<R> result;
    std::exception_ptr error;
    try {
        result.emplace(job());
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        done.completeError(error);
    } else {
        done.complete(std::move(*result));
    }
}

// What a named job leaves for its one awaiting coroutine: read only once the thread is joined.
template <typename R>
struct NamedJobOutcome {
    std::optional<R> value;
    std::exception_ptr error;
};

// The thread keeps its outcome apart from the completer that wakes the awaiting coroutine, so
// the value is moved to it, not copied: a page of decrypted rows (1000 notes with their bodies)
// copied out of a completer took ≈5 ms of the main loop while the next page's import waited.
template <typename F>
Task<std::invoke_result_t<F&>> runOnNamedThread(std::string name, F job) {
    using R = std::invoke_result_t<F&>;
    static_assert(!std::is_void_v<R>, "named jobs return their result");
    auto outcome = std::make_shared<NamedJobOutcome<R>>();
    Completer<void> done;
    std::jthread thread([done, outcome, name, job = std::move(job)]() mutable {
        nameCurrentThread(name);
        try {
            outcome->value.emplace(job());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        done.complete();
    });
    auto pending = done.future();
    co_await std::move(pending);
    thread.join();  // the outcome is the thread's no longer
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    co_return std::move(*outcome->value);
}

}  // namespace kestrova::services
