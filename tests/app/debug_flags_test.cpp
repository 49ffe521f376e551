/*
 * Checks that the debug profiler hands work through without recording it, and that a reset
 * notifies listeners only when there was something to clear. The profiler and its recording flag
 * have separate listeners, so a small counter type registers with both and the tests compare the
 * two counts. Most profiler tests use an instance of their own. The last provider test works on
 * the process-wide one, because building the performance switch resets that instance, and so it
 * clears it before counting.
 */
#include "app/debug_flags.h"

#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "core/state/provider_container.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace kestrova {
namespace {

// Counts the notifications of a profiler and of its recording flag.
struct Counters {
    // Both listeners capture this object's address, so it must stay in place while registered. The
    // destructor removes them, which matters most for the process-wide profiler: it outlives the
    // test and would otherwise call into a dead object.
    explicit Counters(DebugPerformanceProfiler& profiler) : profiler_(profiler) {
        profilerId_ = profiler.addListener([this] { ++profilerCalls; });
        recordingId_ = profiler.recording().addListener([this] { ++recordingCalls; });
    }
    ~Counters() {
        profiler_.removeListener(profilerId_);
        profiler_.recording().removeListener(recordingId_);
    }
    int profilerCalls = 0;
    int recordingCalls = 0;

  private:
    // Held by reference and used again in the destructor, so the profiler has to be declared
    // before its counters.
    DebugPerformanceProfiler& profiler_;
    DebugPerformanceProfiler::ListenerId profilerId_;
    DebugNotifyingFlag::ListenerId recordingId_;
};

// Empty means no frame samples, no work spans and recording switched off.
void expectEmpty(const DebugPerformanceProfiler& profiler) {
    EXPECT_TRUE(profiler.frameSamples().empty());
    EXPECT_TRUE(profiler.workSpans().empty());
    EXPECT_FALSE(profiler.recording().value());
}

// Stands in for a lazily started coroutine task: move-only, and starting it is visible.
struct LazyTask {
    explicit LazyTask(std::shared_ptr<bool> started) : started_(std::move(started)) {}
    LazyTask(LazyTask&&) = default;
    // With copying deleted, a measure that copied its body's result would not compile.
    LazyTask(const LazyTask&) = delete;
    void start() { *started_ = true; }
    std::shared_ptr<bool> started_;
};

TEST(DebugPerformanceProfilerTest, MeasureGivesBackExactlyWhatTheBodyGives) {
    DebugPerformanceProfiler profiler;
    Counters counters(profiler);

    EXPECT_EQ(profiler.measure("value", {{"trigger", "resume"}}, [] { return 41 + 1; }), 42);

    auto owned = profiler.measure("move-only", [] { return std::make_unique<std::string>("x"); });
    static_assert(std::is_same_v<decltype(owned), std::unique_ptr<std::string>>);
    EXPECT_EQ(*owned, "x");

    int target = 0;
    // The addresses are compared because a copy would also hold 0 and pass a comparison of values.
    int& same = profiler.measure("reference", [&]() -> int& { return target; });
    EXPECT_EQ(&same, &target);

    int sideEffects = 0;
    profiler.measure("void", {}, [&] { ++sideEffects; });
    // The expression inside decltype is never evaluated; it checks the return type alone.
    static_assert(std::is_void_v<decltype(profiler.measure("void", [] {}))>);
    EXPECT_EQ(sideEffects, 1);

    try {
        profiler.measure("failing", {{"state", "paused"}},
                         []() -> int { throw std::out_of_range("body failed"); });
        // Reached only if the exception was swallowed. One of another type would leave the try
        // block and fail the test by itself.
        ADD_FAILURE() << "the body's exception must pass through";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "body failed");
    }

    // An asynchronous body's task is handed back unstarted, for the caller to await.
    auto started = std::make_shared<bool>(false);
    LazyTask task = profiler.measure("async", [&] { return LazyTask(started); });
    EXPECT_FALSE(*started);
    task.start();
    EXPECT_TRUE(*started);

    expectEmpty(profiler);
    EXPECT_EQ(counters.profilerCalls, 0);
    EXPECT_EQ(counters.recordingCalls, 0);
}

TEST(DebugPerformanceProfilerTest, BeginWorkGivesTheSharedInertHandle) {
    DebugPerformanceProfiler profiler;
    const DebugWorkHandle& first = profiler.beginWork("editor:1");
    const DebugWorkHandle& second = debugPerformanceProfiler().beginWork("sync pass");
    // Two different profilers give the same object, so the handle can't carry the state of either
    // one.
    EXPECT_EQ(&first, &DebugWorkHandle::inert());
    EXPECT_EQ(&second, &first);
    first.finish();
    expectEmpty(profiler);
}

TEST(DebugPerformanceProfilerTest, ResetNotifiesOnlyWhenSomethingWasThere) {
    DebugPerformanceProfiler profiler;
    Counters counters(profiler);

    profiler.reset();  // nothing recorded, not recording
    EXPECT_EQ(counters.profilerCalls, 0);
    EXPECT_EQ(counters.recordingCalls, 0);

    profiler.recording().set(true);
    EXPECT_EQ(counters.recordingCalls, 1);
    // Recording is the only thing set here, and that is enough for a reset to notify: the
    // profiler's listeners go from 0 to 1 and the flag's from 1 to 2.
    profiler.reset();
    EXPECT_EQ(counters.profilerCalls, 1);
    EXPECT_EQ(counters.recordingCalls, 2);  // the flag's own listeners hear true -> false once
    expectEmpty(profiler);

    // Recorded data without recording on: cleared and announced once.
    profiler.workSpans().push_back({"open span", {}, profiler.elapsedMicros(), std::nullopt});
    profiler.workSpans().push_back({"closed span", {}, 0, 5});
    // Adding to the lists notifies nobody. Two spans and one sample lead to a single call, made by
    // the reset, which takes the count from 1 to 2.
    profiler.frameSamples().push_back({0, 16000});
    profiler.reset();
    EXPECT_EQ(counters.profilerCalls, 2);
    EXPECT_EQ(counters.recordingCalls, 2);  // already false: no change, no call
    expectEmpty(profiler);

    profiler.reset();
    EXPECT_EQ(counters.profilerCalls, 2);
}

TEST(DebugPerformanceProfilerTest, RemovedListenersHearNothingAndOneInstancePerProcess) {
    DebugPerformanceProfiler profiler;
    int calls = 0;
    const auto id = profiler.addListener([&] { ++calls; });
    // The listener is still registered here, so the final count of 0 also shows that switching the
    // flag does not call the profiler's own listeners.
    profiler.recording().set(true);
    profiler.removeListener(id);
    // Recording is on, so this reset has something to announce and a listener left behind would be
    // counted.
    profiler.reset();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(&debugPerformanceProfiler(), &debugPerformanceProfiler());
}

TEST(DebugFlagsProvidersTest, DisplayFlagsAreOnAndPerformanceSwitchIsOff) {
    ProviderContainer container;
    EXPECT_TRUE(container.read(thoughtListAccentEnabledProvider));
    EXPECT_TRUE(container.read(riverTreeMotionEnabledProvider));
    // The provider is asynchronous: its future is run to the end first, so that the read below
    // finds a value and not a loading state.
    EXPECT_FALSE(runUntilComplete(container.future(debugPerformanceEnabledProvider)));
    const AsyncValue<bool> state = container.read(debugPerformanceEnabledProvider);
    ASSERT_TRUE(state.hasValue());
    EXPECT_FALSE(state.value());
}

TEST(DebugFlagsProvidersTest, BuildingTheSwitchResetsTheProfilerAndNotifiesOnlyIfNeeded) {
    DebugPerformanceProfiler& profiler = debugPerformanceProfiler();
    profiler.reset();  // the process-wide instance may carry state from another test
    Counters counters(profiler);
    {
        ProviderContainer container;
        EXPECT_FALSE(runUntilComplete(container.future(debugPerformanceEnabledProvider)));
    }
    EXPECT_EQ(counters.profilerCalls, 0);  // an empty profiler: nobody hears anything
    EXPECT_EQ(counters.recordingCalls, 0);

    profiler.recording().set(true);
    profiler.frameSamples().push_back({0, 8000});
    {
        // A new container builds the provider afresh, and with it runs the reset again. The
        // process-wide profiler keeps its data from one container to the next.
        ProviderContainer container;
        EXPECT_FALSE(runUntilComplete(container.future(debugPerformanceEnabledProvider)));
    }
    EXPECT_EQ(counters.profilerCalls, 1);
    EXPECT_EQ(counters.recordingCalls, 2);  // on, then off by the build's reset
    expectEmpty(profiler);
}

}  // namespace
}  // namespace kestrova
