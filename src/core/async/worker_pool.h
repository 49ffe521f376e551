// The shared pool of worker threads for short CPU work off the main loop (decoding, scoring,
// hashing), and the coroutine hops onto it: `co_await onWorker()`, runOnWorker(fn), compute(fn).
// Services with long-lived or ordered work (the database, model runs) own their own threads.
#pragma once

#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/async/main_loop.h"
#include "core/async/task.h"
#include "core/async/unique_function.h"

namespace kestrova {

// Owned std::jthreads fed from one FIFO queue. Destruction stops and joins them; jobs that have
// not started by then are dropped. post() is thread-safe.
class WorkerPool {
  public:
    explicit WorkerPool(std::size_t threadCount);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The process-wide pool (between 2 and 8 threads), created on first use.
    static WorkerPool& shared();

    void post(UniqueFunction<void()> job);
    void post(std::coroutine_handle<> handle);
    std::size_t threadCount() const noexcept { return threads_.size(); }

  private:
    struct Job {
        std::coroutine_handle<> handle;
        UniqueFunction<void()> fn;
    };
    void enqueue(Job job);
    void work(const std::stop_token& stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_;
    std::vector<std::jthread> threads_;  // last member: threads stop before the queue goes
};

// True on a thread of any WorkerPool.
bool isWorkerThread() noexcept;

// `co_await onWorker()` continues on a thread of the shared pool.
struct WorkerAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const { WorkerPool::shared().post(handle); }
    void await_resume() const noexcept {}
};
inline WorkerAwaiter onWorker() noexcept {
    return {};
}

// Runs `fn` on the shared pool and continues on the main loop with its result or its exception.
template <typename F>
Task<std::invoke_result_t<F&>> runOnWorker(F fn) {
    using R = std::invoke_result_t<F&>;
    co_await onWorker();
    std::exception_ptr error;
    if constexpr (std::is_void_v<R>) {
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
        co_await onMain();
        if (error) {
            std::rethrow_exception(error);
        }
    } else {
        std::optional<R> result;
        try {
            result.emplace(fn());
        } catch (...) {
            error = std::current_exception();
        }
        co_await onMain();
        if (error) {
            std::rethrow_exception(error);
        }
        co_return std::move(*result);
    }
}

// The same as runOnWorker: a one-shot computation on a worker, result back on the main loop.
template <typename F>
Task<std::invoke_result_t<F&>> compute(F fn) {
    return runOnWorker(std::move(fn));
}

}  // namespace kestrova
