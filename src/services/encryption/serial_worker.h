// SerialWorker: one long-lived, named thread that runs jobs in arrival order and continues each
// caller on the main loop with its result. For work that repeats (Argon2id for every PIN check):
// a thread per job costs its start and join, and each new thread meets its memory cold. The
// thread starts with the first job and is joined when the worker goes, after the queued jobs.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/async/unique_function.h"
#include "services/encryption/named_worker.h"

namespace kestrova::services {

class SerialWorker {
  public:
    explicit SerialWorker(std::string name) : name_(std::move(name)) {}
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // The job runs on the worker; its result or exception comes back on the main loop. The
    // worker must outlive the returned task.
    template <typename F>
    Task<std::invoke_result_t<F&>> run(F job) {
        using R = std::invoke_result_t<F&>;
        static_assert(!std::is_void_v<R>, "worker jobs return their result");
        Completer<R> done;
        post([done, job = std::move(job)]() mutable { completeWithJob(done, job); });
        auto pending = done.future();
        R value = co_await std::move(pending);
        co_return value;
    }

  private:
    void post(UniqueFunction<void()> job);
    void loop(std::stop_token stop);

    std::string name_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<UniqueFunction<void()>> jobs_;
    std::jthread thread_;  // last: joined before the queue it reads goes
};

}  // namespace kestrova::services
