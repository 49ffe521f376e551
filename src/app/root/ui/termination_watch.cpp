/*
 * Turns SIGTERM into a close run on the GLib main loop, with a time limit on each stage. The
 * handler writes to an eventfd, which wakes the watcher thread; the thread queues the close on the
 * loop, waits for it to start, then waits for the process to end. A wait that runs out, or a
 * second SIGTERM, ends the process at once. The destructor wakes the thread through the same
 * eventfd, and the stop flag tells the two wakes apart.
 */
#include "app/root/ui/termination_watch.h"

#include <glib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/log/debug_log.h"

namespace kestrova::app {

namespace {

// The watch's eventfd, for the handler (which may only write to it).
std::atomic<int> wakeFd{-1};

void onTerminate(int) {
    // The write may change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const int fd = wakeFd.load();
    if (fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    }
    errno = saved;
}

// Ends the process as SIGTERM's default action does.
[[noreturn]] void terminateNow(const char* why) {
    debugLog(why, "TERMINATION");
    ::signal(SIGTERM, SIG_DFL);
    ::raise(SIGTERM);
    ::_exit(128 + SIGTERM);  // not reached: the default action ends the process
}

}  // namespace

TerminationWatch::TerminationWatch(std::function<void()> close)
    : TerminationWatch(std::move(close), Bounds{}) {}

TerminationWatch::TerminationWatch(std::function<void()> close, Bounds bounds)
    : close_(std::move(close)), bounds_(bounds) {
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        debugLog("SIGTERM stays the default: no eventfd", "TERMINATION");
        return;
    }
    // The descriptor is published and the thread started before the handler is installed, so the
    // first signal finds both ready.
    wakeFd.store(wake_);
    watcher_ = std::jthread([this](std::stop_token stop) { watch(std::move(stop)); });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TerminationWatch::~TerminationWatch() {
    if (wake_ < 0) {
        return;
    }
    // A newer watch may have stored its own descriptor here; the signal is then its own and stays
    // untouched.
    if (wakeFd.load() == wake_) {
        ::signal(SIGTERM, SIG_DFL);
        wakeFd.store(-1);
    }
    // The stop comes before the write, so the thread woken by it sees a stop and not a signal.
    watcher_.request_stop();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    if (watcher_.joinable()) {
        watcher_.join();
    }
    // A close the loop has not run yet goes with the watch.
    if (GSource* pending = pending_.exchange(nullptr)) {
        g_source_destroy(pending);
        g_source_unref(pending);
    }
    ::close(wake_);
}

bool TerminationWatch::waitForWake(std::chrono::milliseconds timeout) {
    pollfd fd{wake_, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(timeout.count()));
    if (ready <= 0) {
        return false;
    }
    std::uint64_t count = 0;
    // Reading resets the counter, so several writes before this point count as one wake.
    [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);
    return true;
}

void TerminationWatch::watch(std::stop_token stop) {
    while (!waitForWake(std::chrono::milliseconds(-1))) {
    }
    if (stop.stop_requested()) {
        return;
    }
    debugLog("SIGTERM: closing as the window's close does", "TERMINATION");
    // At a high priority: before the frame's layout and drawing, and before idle work.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_set_callback(
        source,
        +[](gpointer data) -> gboolean {
            auto* self = static_cast<TerminationWatch*>(data);
            self->answered_.store(true);
            if (self->close_) {
                self->close_();
            }
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    pending_.store(source);  // its reference goes with the watch
    g_source_attach(source, nullptr);

    // Checks `done` between polls of at most 50 ms. False means the watch is being destroyed; true
    // means done or out of time, which the caller must tell apart.
    const auto waitFor = [&](std::chrono::milliseconds bound, const auto& done) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!done() && std::chrono::steady_clock::now() < until) {
            if (waitForWake(std::chrono::milliseconds(50))) {
                if (stop.stop_requested()) {
                    return false;
                }
                terminateNow("SIGTERM again: ending now");
            }
        }
        return !stop.stop_requested();
    };
    if (!waitFor(bounds_.answer, [this] { return answered_.load(); })) {
        return;
    }
    if (!answered_.load()) {
        terminateNow("SIGTERM: the main loop did not answer; ending as the signal does");
    }
    // This condition never holds, so the wait lasts the whole bound unless a stop or another
    // signal cuts it short.
    if (!waitFor(bounds_.close, [] { return false; })) {
        return;
    }
    terminateNow("SIGTERM: the close did not end the process; ending as the signal does");
}

}  // namespace kestrova::app
