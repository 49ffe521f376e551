// Sync crypto: encrypting and decrypting a download-sized batch (10k rows of about 2 KB each),
// the media cipher, and one Argon2id derivation with the sync key's parameters.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "services/encryption/key_derivation_service.h"
#include "services/encryption/sync_row_crypto.h"

namespace {

using kestrova::DateTime;
using kestrova::services::Bytes;
using kestrova::services::SyncRow;

const Bytes kKey(32, 0x42);

std::vector<SyncRow> rows(std::size_t count) {
    std::vector<SyncRow> out;
    out.reserve(count);
    const std::string body(1900, 'x');
    for (std::size_t i = 0; i < count; ++i) {
        out.emplace_back(
            "thoughts", "sync-" + std::to_string(i),
            kestrova::cloud_sync::Json{{"title", "Note " + std::to_string(i)}, {"body", body}},
            DateTime::utcFrom(2025, 1, 1), false, 3, "device-bench");
    }
    return out;
}

void BM_EncryptRows10k(benchmark::State& state) {
    const auto input = rows(10000);
    for (auto _ : state) {
        auto sealed = kestrova::services::encryptSyncRows(kKey, input);
        benchmark::DoNotOptimize(sealed.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_EncryptRows10k)->Unit(benchmark::kMillisecond);

void BM_DecryptRows10k(benchmark::State& state) {
    const auto sealed = kestrova::services::encryptSyncRows(kKey, rows(10000)).rows;
    for (auto _ : state) {
        auto opened = kestrova::services::decryptSyncRows(sealed, kKey);
        benchmark::DoNotOptimize(opened.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DecryptRows10k)->Unit(benchmark::kMillisecond);

void BM_EncryptDecryptMedia1MiB(benchmark::State& state) {
    const Bytes file(1 << 20, 0x5A);
    for (auto _ : state) {
        const Bytes object = kestrova::services::encryptMedia(file, kKey);
        auto plain = kestrova::services::decryptMedia(std::nullopt, kKey, object);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_EncryptDecryptMedia1MiB)->Unit(benchmark::kMillisecond);

void BM_Argon2idSyncKey(benchmark::State& state) {
    const std::string password = "correct horse battery staple";
    const Bytes salt(32, 7);
    for (auto _ : state) {
        auto key = kestrova::services::argon2id(
            {reinterpret_cast<const std::uint8_t*>(password.data()), password.size()}, salt, {});
        benchmark::DoNotOptimize(key.data());
    }
}
BENCHMARK(BM_Argon2idSyncKey)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
