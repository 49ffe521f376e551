#include "core/platform/memory_release.h"

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/async/main_loop.h"
#include "core/async/worker_pool.h"

namespace kestrova {

namespace {

// The trim held back until requests pause, on a thread of its own: made at the first request
// and never ended, as a trim has nothing to finish at exit.
class PausedTrim {
  public:
    void request(std::chrono::milliseconds pause) {
        std::lock_guard lock(mutex_);
        due_ = std::max(due_, Clock::now() + pause);
        pending_ = true;
        if (!started_) {
            started_ = true;
            std::thread([this] { run(); }).detach();
        }
        wake_.notify_one();
    }

    std::int64_t trimsDone() {
        std::lock_guard lock(mutex_);
        return done_;
    }

  private:
    using Clock = std::chrono::steady_clock;

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return pending_; });
            // A later request moves the time on.
            while (Clock::now() < due_) {
                wake_.wait_until(lock, due_);
            }
            pending_ = false;
            lock.unlock();
            trimHeap();
            lock.lock();
            ++done_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    Clock::time_point due_{};
    bool pending_ = false;
    bool started_ = false;
    std::int64_t done_ = 0;
};

PausedTrim& pausedTrim() {
    static PausedTrim* const trim = new PausedTrim();
    return *trim;
}

}  // namespace

void trimHeap() {
    // Not under the address sanitizer: its allocator stands in for malloc, so glibc's arenas are
    // never used nor set up, and glibc sets them up at the first trim, marked ready before they
    // are: two first trims at once (two workers freeing) walked an arena with no top and crashed.
#if !defined(__SANITIZE_ADDRESS__)
    malloc_trim(0);
#endif
}

void releaseFreedMemory() {
    WorkerPool::shared().post([] { trimHeap(); });
}

void freeOnWorker(std::shared_ptr<void> held) {
    if (!held) {
        return;
    }
    auto post = [held = std::move(held)]() mutable {
        WorkerPool::shared().post([held = std::move(held)]() mutable {
            held.reset();
            trimHeap();
        });
    };
    // A holder's other holds (a page's other parts, its document's copies) go later in the same
    // turn: handed to the worker at once, the worker could drop its hold first and leave the last
    // one, and the whole free, to the main thread after all.
    if (isMainThread()) {
        runOnMain(std::move(post));
    } else {
        post();
    }
}

void releaseFreedMemoryOncePaused(std::chrono::milliseconds pause) {
    pausedTrim().request(pause);
}

std::int64_t pausedTrimsDone() {
    return pausedTrim().trimsDone();
}

}  // namespace kestrova
