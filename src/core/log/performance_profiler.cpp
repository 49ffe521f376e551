/*
 * Supports performance diagnostics with a locked listener list, a flag that reports its changes
 * and a process-wide profiler that can be reset. Listeners are called on the thread that made the
 * change, after the lock is released. They receive no arguments, so they must read the current
 * state themselves.
 */
#include "core/log/performance_profiler.h"

#include <algorithm>

namespace kestrova {

DebugListenerList::ListenerId DebugListenerList::add(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    // Ids come from a counter and are not handed out again after a removal, so removing an old id
    // leaves later listeners alone.
    const ListenerId id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void DebugListenerList::remove(ListenerId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

bool DebugListenerList::empty() const {
    std::lock_guard lock(mutex_);
    return listeners_.empty();
}

void DebugListenerList::notify() const {
    // A copy, so a listener may add or remove listeners while it runs.
    std::vector<std::pair<ListenerId, std::function<void()>>> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = listeners_;
    }
    // Runs without the lock, from the copy: a listener removed during this round may still be
    // called once, and one added waits for the next round.
    for (const auto& [id, listener] : snapshot) {
        listener();
    }
}

bool DebugNotifyingFlag::value() const {
    std::lock_guard lock(mutex_);
    return value_;
}

void DebugNotifyingFlag::set(bool value) {
    {
        std::lock_guard lock(mutex_);
        // Setting the value it already has notifies nobody.
        if (value_ == value) {
            return;
        }
        value_ = value;
    }
    // The lock is released by now, so a listener can call value() without blocking on it.
    listeners_.notify();
}

const DebugWorkHandle& DebugWorkHandle::inert() {
    static const DebugWorkHandle handle;
    return handle;
}

DebugPerformanceProfiler::DebugPerformanceProfiler() : started_(std::chrono::steady_clock::now()) {}

std::int64_t DebugPerformanceProfiler::elapsedMicros() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 started_)
        .count();
}

const DebugWorkHandle& DebugPerformanceProfiler::beginWork(std::string_view label) {
    static_cast<void>(label);
    return DebugWorkHandle::inert();
}

void DebugPerformanceProfiler::reset() {
    // Both facts are read before anything is cleared, since afterwards they would always be false.
    // Resetting an empty, stopped profiler therefore stays silent.
    const bool hadRecords = !frameSamples_.empty() || !workSpans_.empty();
    const bool wasRecording = recording_.value();
    const std::int64_t now = elapsedMicros();
    for (MutableWorkSpan& span : workSpans_) {
        if (!span.endMicros) {
            span.endMicros = now;
        }
    }
    frameSamples_.clear();
    workSpans_.clear();
    // Comes after the clearing, so the flag's listeners, told first if it was on, already find the
    // records gone.
    recording_.set(false);
    if (hadRecords || wasRecording) {
        listeners_.notify();
    }
}

DebugPerformanceProfiler& debugPerformanceProfiler() {
    static DebugPerformanceProfiler profiler;
    return profiler;
}

}  // namespace kestrova
