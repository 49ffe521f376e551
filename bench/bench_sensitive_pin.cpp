// The PIN check: the store's path (secret-store reads, the key-derivation worker, the compare)
// against one bare libargon2 call with the PIN's parameters (1024 KiB, t 2, p 1), side by side,
// with the ratio; and the longest stall of the main loop while a check runs on the worker.
#include <argon2.h>
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "features/sensitive/services/sensitive_pin_store.h"
#include "services/secure_storage/secret_store.h"

namespace {

using namespace kestrova;
using Clock = std::chrono::steady_clock;

std::shared_ptr<sensitive::SensitivePinStore> makeStore() {
    sensitive::SensitivePinStoreOptions options;
    options.secrets = std::make_shared<sensitive::KeychainSensitiveSecrets>(
        std::make_shared<services::SecureStorageService>(
            std::make_shared<services::MemorySecretStore>()));
    auto store = std::make_shared<sensitive::SensitivePinStore>(std::move(options));
    runUntilComplete(store->setPin("246810"));
    return store;
}

double bareArgon2Seconds() {
    const std::string pin = "246810";
    std::uint8_t salt[32] = {1};
    std::uint8_t out[32];
    const auto start = Clock::now();
    argon2id_hash_raw(2, 1024, 1, pin.data(), pin.size(), salt, sizeof salt, out, sizeof out);
    benchmark::DoNotOptimize(out);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_BareArgon2Pin(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(bareArgon2Seconds());
    }
}
BENCHMARK(BM_BareArgon2Pin)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PinCheckThroughStore(benchmark::State& state) {
    bindMainContext();
    auto store = makeStore();
    const int checks = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < checks; ++i) {
            auto result = runUntilComplete(store->check("246810"));
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * checks);
}
BENCHMARK(BM_PinCheckThroughStore)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Both in one run, alternating, so a busy machine slows both alike; the ratio is the figure.
void BM_PinCheckRatio(benchmark::State& state) {
    bindMainContext();
    auto store = makeStore();
    double storeSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        bareSeconds += bareArgon2Seconds();
        const auto start = Clock::now();
        auto result = runUntilComplete(store->check("246810"));
        storeSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(result);
    }
    state.counters["ratio"] = storeSeconds / bareSeconds;
}
BENCHMARK(BM_PinCheckRatio)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The main loop ticks every millisecond while a check runs: its longest gap shows that the
// hashing stays off the UI thread.
void BM_PinCheckMainLoopGap(benchmark::State& state) {
    bindMainContext();
    auto store = makeStore();
    std::int64_t longestGapUs = 0;
    for (auto _ : state) {
        // {last tick, longest gap}; the source is removed before it goes out of scope.
        std::pair<gint64, gint64> probe{g_get_monotonic_time(), 0};
        const guint tick = g_timeout_add(
            1,
            [](gpointer data) -> gboolean {
                auto* p = static_cast<std::pair<gint64, gint64>*>(data);
                const gint64 now = g_get_monotonic_time();
                p->second = std::max(p->second, now - p->first);
                p->first = now;
                return G_SOURCE_CONTINUE;
            },
            &probe);
        auto result = runUntilComplete(store->check("246810"));
        g_source_remove(tick);
        benchmark::DoNotOptimize(result);
        longestGapUs = std::max<std::int64_t>(longestGapUs, probe.second);
    }
    state.counters["mainLoopLongestGapMs"] = longestGapUs / 1000.0;
}
BENCHMARK(BM_PinCheckMainLoopGap)->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace
