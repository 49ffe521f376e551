// SIGTERM (a logout, a service manager, `kill`) ends the app the way closing its window does: the
// unsaved text is saved and the database closed cleanly. The signal handler only wakes a thread of
// the watch's own, which hands the close to the main loop; a loop held too long to answer (or a
// close that never ends) gets a bound, after which the process ends as the signal's default
// action would have: SQLite's journal keeps the database sound, as after a crash.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace kestrova::app {

class TerminationWatch {
  public:
    struct Bounds {
        // For the main loop to run the close after the signal.
        std::chrono::milliseconds answer{10000};
        // For the close to end the process once it has begun.
        std::chrono::milliseconds close{30000};
    };

    // `close` runs on the main loop at the signal. One watch in the process at a time: a new one
    // takes the signal over.
    explicit TerminationWatch(std::function<void()> close);
    TerminationWatch(std::function<void()> close, Bounds bounds);
    // Puts the default action back.
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

  private:
    void watch(std::stop_token stop);
    // Blocks until the eventfd is written or `timeout` passes; true when it was written.
    bool waitForWake(std::chrono::milliseconds timeout);

    std::function<void()> close_;
    Bounds bounds_;
    int wake_ = -1;  // eventfd: the handler's write, and the destructor's
    std::atomic<bool> answered_{false};
    std::atomic<struct _GSource*> pending_{nullptr};  // the close handed to the main loop
    std::jthread watcher_;
};

}  // namespace kestrova::app
