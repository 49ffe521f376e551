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

// Runs `job` where it is called, leaves its result in `slot` and completes `done` (or hands it
// the exception the job threw). The result is moved out of the slot by the one caller, not
// copied out of a completer that any number of waiters could read: a page of a thousand rows
// copied on the main loop after every cipher job cost the UI thread as much as a frame.
template <typename R, typename F>
void completeWithJob(Completer<void>& done, std::optional<R>& slot, F& job) {
    std::exception_ptr error;
    try {
        slot.emplace(job());
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        done.completeError(error);
    } else {
        done.complete();
    }
}

template <typename F>
Task<std::invoke_result_t<F&>> runOnNamedThread(std::string name, F job) {
    using R = std::invoke_result_t<F&>;
    static_assert(!std::is_void_v<R>, "named jobs return their result");
    Completer<void> done;
    auto slot = std::make_shared<std::optional<R>>();
    std::jthread thread([done, slot, name, job = std::move(job)]() mutable {
        nameCurrentThread(name);
        completeWithJob(done, *slot, job);
    });
    auto pending = done.future();
    co_await std::move(pending);
    thread.join();
    co_return std::move(**slot);
}

}  // namespace kestrova::services
