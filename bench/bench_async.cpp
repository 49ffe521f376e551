// The main-loop bridge under load: coroutine hops onto the main loop (every await of a database
// result or worker computation ends with one) and a stream of events such as model tokens, read
// with callbacks and inside a coroutine.
#include <benchmark/benchmark.h>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/async/stream.h"
#include "core/async/stream_controller.h"
#include "core/async/task.h"
#include "core/async/worker_pool.h"

namespace {

using namespace kestrova;

constexpr int kBatch = 1000;

Task<void> hopsOnMain(int count) {
    for (int i = 0; i < count; ++i) {
        co_await onMain();
    }
}

void BM_ResumeOnMain(benchmark::State& state) {
    for (auto _ : state) {
        runUntilComplete(hopsOnMain(kBatch));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ResumeOnMain);

void BM_PostCallbacksToMain(benchmark::State& state) {
    int ran = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            runOnMain([&ran] { ++ran; });
        }
        pumpMainLoop();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostCallbacksToMain);

// A worker round trip: hop to the pool and back to the main loop.
Task<int> workerRoundTrips(int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += co_await runOnWorker([i] { return i; });
    }
    co_return sum;
}

void BM_WorkerRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(runUntilComplete(workerRoundTrips(100)));
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_WorkerRoundTrip);

Task<long> sumStream(Stream<int> stream) {
    long sum = 0;
    StreamIterator<int> it = stream.iterator();
    while (co_await it.moveNext()) {
        sum += it.current();
    }
    co_return sum;
}

void BM_StreamEventsToListener(benchmark::State& state) {
    for (auto _ : state) {
        StreamController<int> controller;
        long sum = 0;
        bool done = false;
        StreamSubscription subscription =
            controller.stream().listen([&sum](int v) { sum += v; }, {}, [&done] { done = true; });
        for (int i = 0; i < kBatch; ++i) {
            controller.add(i);
        }
        controller.close();
        while (!done) {
            pumpMainLoop();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_StreamEventsToListener);

void BM_StreamEventsToIterator(benchmark::State& state) {
    for (auto _ : state) {
        StreamController<int> controller;
        for (int i = 0; i < kBatch; ++i) {
            controller.add(i);
        }
        controller.close();
        benchmark::DoNotOptimize(runUntilComplete(sumStream(controller.stream())));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_StreamEventsToIterator);

}  // namespace
