/*
 * Runs posted functions and coroutine handles on a fixed set of threads that share one queue.
 * enqueue adds a job under mutex_ and wakes one thread; work takes the oldest job under the same
 * lock and runs it after unlocking, so a job can post more jobs.
 */
#include "core/async/worker_pool.h"

#include <algorithm>

#include "core/async/resume.h"
#include "core/platform/error_hooks.h"
#include "core/platform/processor_count.h"

namespace kestrova {
namespace {

thread_local bool onWorkerThread = false;

}  // namespace

WorkerPool::WorkerPool(std::size_t threadCount) {
    // Work finished on a worker posts to the main queue: it must outlive every pool.
    (void)mainContext();
    // A count of 0 still gives one thread; without it posted jobs would never run.
    threads_.reserve(std::max<std::size_t>(threadCount, 1));
    for (std::size_t i = 0; i < std::max<std::size_t>(threadCount, 1); ++i) {
        threads_.emplace_back([this](const std::stop_token& stop) { work(stop); });
    }
}

WorkerPool::~WorkerPool() {
    for (std::jthread& thread : threads_) {
        // Every thread is told to stop before the first join, so running jobs finish side by side.
        thread.request_stop();
    }
    threads_.clear();  // joins
}

WorkerPool& WorkerPool::shared() {
    // 1 processor gives 2 threads, 4 give 4 and 16 give 8.
    static WorkerPool pool(
        std::clamp<std::size_t>(static_cast<std::size_t>(usableProcessorCount()), 2, 8));
    return pool;
}

void WorkerPool::post(UniqueFunction<void()> job) {
    enqueue(Job{{}, std::move(job)});
}

void WorkerPool::post(std::coroutine_handle<> handle) {
    enqueue(Job{handle, {}});
}

void WorkerPool::enqueue(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::work(const std::stop_token& stop) {
    onWorkerThread = true;
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [this] { return !jobs_.empty(); });
            // The wait also ends on a stop request, whether or not jobs are queued, so the token
            // is checked before front() is read.
            if (stop.stop_requested()) {
                return;  // shutting down: what has not started is dropped
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (job.handle) {
            detail::resumeNow(job.handle);
            continue;
        }
        try {
            job.fn();
        } catch (...) {
            reportUncaughtError(std::current_exception(), "worker job");
        }
    }
}

bool isWorkerThread() noexcept {
    return onWorkerThread;
}

}  // namespace kestrova
