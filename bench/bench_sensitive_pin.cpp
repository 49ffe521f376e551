// The PIN check: the store's path (secret-store reads, the key-derivation worker, the compare)
// against one bare libargon2 call with the PIN's parameters (1024 KiB, t 2, p 1), side by side,
// with the ratio; and the longest stall of the main loop while a check runs on the worker.
#include <argon2.h>
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "features/sensitive/services/sensitive_pin_store.h"
#include "services/encryption/key_derivation_service.h"
#include "services/secure_storage/secret_store.h"

namespace {

using namespace kestrova;
using Clock = std::chrono::steady_clock;

// Hashes on the calling thread: the store's own work (reads, parsing, the queue, the compare)
// without the hand-off to the worker.
struct InlineDerivation final : services::KeyDerivationService {
    Task<services::Bytes> deriveKey(std::string password, services::Bytes salt,
                                    services::Argon2Params params) override {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(password.data());
        co_return services::argon2id({bytes, password.size()}, salt, params, {}, {}, &block);
    }
    services::Bytes block;
};

std::shared_ptr<sensitive::SensitivePinStore> makeStore(
    std::shared_ptr<services::KeyDerivationService> derivation = nullptr) {
    sensitive::SensitivePinStoreOptions options;
    options.keyDerivation = std::move(derivation);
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

// Per-iteration times of the path and of the bare call, taken alternately; the ratio of their
// medians is the figure (a neighbour's burst on the shared machine moves a mean, rarely a
// median), with the ratio of the sums beside it.
struct PairedTimes {
    std::vector<double> path;
    std::vector<double> bare;
    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    void report(benchmark::State& state) const {
        state.counters["ratio"] = median(path) / median(bare);
        double p = 0;
        double b = 0;
        for (const double t : path) {
            p += t;
        }
        for (const double t : bare) {
            b += t;
        }
        state.counters["meanRatio"] = p / b;
    }
};

template <typename Check>
void pairedRun(benchmark::State& state, Check check) {
    PairedTimes times;
    for (auto _ : state) {
        times.bare.push_back(bareArgon2Seconds());
        const auto start = Clock::now();
        check();
        times.path.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    times.report(state);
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
    pairedRun(state, [&] { benchmark::DoNotOptimize(runUntilComplete(store->check("246810"))); });
}
BENCHMARK(BM_PinCheckRatio)->Iterations(600)->Unit(benchmark::kMicrosecond);

void BM_PinCheckInlineRatio(benchmark::State& state) {
    bindMainContext();
    auto store = makeStore(std::make_shared<InlineDerivation>());
    pairedRun(state, [&] { benchmark::DoNotOptimize(runUntilComplete(store->check("246810"))); });
}
BENCHMARK(BM_PinCheckInlineRatio)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The key-derivation worker alone against the bare call, alternating: the hand-off to the worker
// and back to the main loop, without the store's reads and compare.
void BM_DeriveOnWorkerRatio(benchmark::State& state) {
    bindMainContext();
    services::KeyDerivationService derivation;
    const services::Bytes salt(32, 1);
    const services::Argon2Params params{.iterations = 2, .memorySizeKiB = 1024, .parallelism = 1};
    pairedRun(state, [&] {
        benchmark::DoNotOptimize(runUntilComplete(derivation.deriveKey("246810", salt, params)));
    });
}
BENCHMARK(BM_DeriveOnWorkerRatio)->Iterations(300)->Unit(benchmark::kMicrosecond);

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
