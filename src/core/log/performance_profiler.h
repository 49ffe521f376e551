// The performance profiler that many subsystems time their work through. In this build it is
// off (the app's switch, app/debug_flags.h, is fixed off), so it measures nothing: measure() only
// runs its body and beginWork() hands out one inert handle. It exists so that callers have
// something definite to call.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova {

// Listeners of one change-notifying object, identified by the id addListener gave.
class DebugListenerList {
  public:
    using ListenerId = std::uint64_t;

    ListenerId add(std::function<void()> listener);
    void remove(ListenerId id);
    bool empty() const;
    // Calls every listener registered at the time of the call, in order of registration.
    void notify() const;

  private:
    mutable std::mutex mutex_;
    ListenerId nextId_ = 1;
    std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
};

// A flag whose listeners hear every change of its value (and nothing when it is set unchanged).
class DebugNotifyingFlag {
  public:
    using ListenerId = DebugListenerList::ListenerId;

    explicit DebugNotifyingFlag(bool initial) : value_(initial) {}
    bool value() const;
    void set(bool value);
    ListenerId addListener(std::function<void()> listener) {
        return listeners_.add(std::move(listener));
    }
    void removeListener(ListenerId id) { listeners_.remove(id); }

  private:
    mutable std::mutex mutex_;
    bool value_;
    DebugListenerList listeners_;
};

// The handle of a piece of timed work. The shared inert handle carries nothing and its finish()
// does nothing.
class DebugWorkHandle {
  public:
    static const DebugWorkHandle& inert();
    void finish() const noexcept {}

  private:
    DebugWorkHandle() = default;
};

struct DebugAttribute {
    std::string_view name;
    std::string_view value;
};
using DebugAttributes = std::initializer_list<DebugAttribute>;

class DebugPerformanceProfiler {
  public:
    using ListenerId = DebugListenerList::ListenerId;

    struct FrameSample {
        std::int64_t startMicros = 0;
        std::int64_t durationMicros = 0;
    };

    struct MutableWorkSpan {
        std::string label;
        std::map<std::string, std::string> attributes;
        std::int64_t startMicros = 0;
        std::optional<std::int64_t> endMicros;  // absent while the span is open
    };

    DebugPerformanceProfiler();
    DebugPerformanceProfiler(const DebugPerformanceProfiler&) = delete;
    DebugPerformanceProfiler& operator=(const DebugPerformanceProfiler&) = delete;

    // Runs `body` and gives back exactly what it gives (a value, a reference, nothing, a task
    // still to be awaited); its exceptions pass through. Nothing is measured or kept.
    template <typename Body>
    decltype(auto) measure(std::string_view label, DebugAttributes attributes, Body&& body) {
        static_cast<void>(label);
        static_cast<void>(attributes);
        return std::invoke(std::forward<Body>(body));
    }
    template <typename Body>
    decltype(auto) measure(std::string_view label, Body&& body) {
        return measure(label, {}, std::forward<Body>(body));
    }

    const DebugWorkHandle& beginWork(std::string_view label);

    // What the overlay hands to the performance page: copies of both lists as they stand.
    struct Snapshot {
        std::int64_t takenAtMicros = 0;
        std::vector<FrameSample> frames;
        std::vector<MutableWorkSpan> spans;
    };
    Snapshot snapshot() const { return {elapsedMicros(), frameSamples_, workSpans_}; }

    // Closes open spans, empties both lists and stops recording; listeners hear of it once, and
    // only when something was recorded or recording was on.
    void reset();

    ListenerId addListener(std::function<void()> listener) {
        return listeners_.add(std::move(listener));
    }
    void removeListener(ListenerId id) { listeners_.remove(id); }

    std::int64_t elapsedMicros() const;
    std::vector<FrameSample>& frameSamples() { return frameSamples_; }
    const std::vector<FrameSample>& frameSamples() const { return frameSamples_; }
    std::vector<MutableWorkSpan>& workSpans() { return workSpans_; }
    const std::vector<MutableWorkSpan>& workSpans() const { return workSpans_; }
    DebugNotifyingFlag& recording() { return recording_; }
    const DebugNotifyingFlag& recording() const { return recording_; }

  private:
    std::chrono::steady_clock::time_point started_;
    std::vector<FrameSample> frameSamples_;
    std::vector<MutableWorkSpan> workSpans_;
    DebugNotifyingFlag recording_{false};
    DebugListenerList listeners_;
};

using DebugPerformanceSnapshot = DebugPerformanceProfiler::Snapshot;

// The one profiler of the process, created on first use. Main-thread object.
DebugPerformanceProfiler& debugPerformanceProfiler();

}  // namespace kestrova
