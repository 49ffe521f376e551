// Runs one job on a new, named thread and continues on the main loop with its result, so that
// cipher work and Argon2id never run on the UI thread and each job is visible by name in a
// debugger. The thread is owned by the awaiting coroutine and joined once the result is back.
#pragma once

#include <pthread.h>

#include <exception>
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

template <typename F>
Task<std::invoke_result_t<F&>> runOnNamedThread(std::string name, F job) {
    using R = std::invoke_result_t<F&>;
    static_assert(!std::is_void_v<R>, "named jobs return their result");
    Completer<R> done;
    std::jthread thread([done, name, job = std::move(job)]() mutable {
        nameCurrentThread(name);
        completeWithJob(done, job);
    });
    auto pending = done.future();
    R value = co_await std::move(pending);
    thread.join();
    co_return value;
}

}  // namespace kestrova::services
