#pragma once
// The main loop's longest stall, as the editor's benchmarks measure it: a 5 ms probe at high
// priority notes the longest gap between two of its turns, the main thread's own CPU time in the
// longest such gap (the machine's load aside) and the gaps over 100 ms.
#include <benchmark/benchmark.h>
#include <glibmm/main.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace kestrova::bench {

inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct StallProbe {
    using Clock = std::chrono::steady_clock;
    double longest = 0;
    double longestCpu = 0;
    int over100 = 0;
    Clock::time_point last = Clock::now();
    double lastCpu = threadCpuMs();
    sigc::connection timer;

    StallProbe() {
        timer = Glib::signal_timeout().connect(
            [this] {
                tick();
                return true;
            },
            5, Glib::PRIORITY_HIGH);
    }
    ~StallProbe() { timer.disconnect(); }
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;

    void tick() {
        const auto now = Clock::now();
        const double cpu = threadCpuMs();
        count(std::chrono::duration<double, std::milli>(now - last).count(), cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    }
    // A span the probe could not see as one gap (a step timed on its own) counts as one.
    void count(double gapMs, double cpuMs) {
        longest = std::max(longest, gapMs);
        longestCpu = std::max(longestCpu, cpuMs);
        over100 += gapMs > 100 ? 1 : 0;
    }
    // The next gap starts now (after a step the caller timed itself).
    void restart() {
        last = Clock::now();
        lastCpu = threadCpuMs();
    }
    void stop() { timer.disconnect(); }
    void report(benchmark::State& state) const {
        state.counters["longest_stall_ms"] = longest;
        state.counters["longest_stall_cpu_ms"] = longestCpu;
        state.counters["stalls_over_100ms"] = over100;
    }
};

}  // namespace kestrova::bench
