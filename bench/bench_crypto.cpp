// Sync crypto: encrypting and decrypting a download-sized batch (10k rows of about 2 KB each),
// the media cipher, and one Argon2id derivation with the sync key's parameters.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "services/encryption/aes_gcm.h"
#include "services/encryption/key_derivation_service.h"
#include "services/encryption/sync_row_crypto.h"

namespace {

using kestrova::DateTime;
using kestrova::services::Bytes;
using kestrova::services::SyncRow;

// Times the sealing and opening of sync rows and media under one fixed 32-byte key, and the
// derivation of a key from a password. Made-up rows are prepared before the timed loops, so
// building them costs nothing in the figures. The plain row benchmarks give throughput for a whole
// batch; the comparison benchmark keeps its own clocks, so that it can set the row cipher against
// AES-GCM over the same text. Results go through DoNotOptimize so that the work is not removed.
const Bytes kKey(32, 0x42);

std::vector<SyncRow> rows(std::size_t count) {
    std::vector<SyncRow> out;
    out.reserve(count);
    // With the title and the JSON around it, a body of 1,900 characters brings the row to about 2
    // KB.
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
    // Sealed once, outside the loop, so only opening is timed. Mind the argument order:
    // encryptSyncRows takes the key first, decryptSyncRows takes it last.
    const auto sealed = kestrova::services::encryptSyncRows(kKey, rows(10000)).rows;
    for (auto _ : state) {
        auto opened = kestrova::services::decryptSyncRows(sealed, kKey);
        benchmark::DoNotOptimize(opened.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DecryptRows10k)->Unit(benchmark::kMillisecond);

// A note row shaped like the export's: 29 columns, the body and its plain text about 2 KB each.
std::vector<SyncRow> noteRows(std::size_t count) {
    std::vector<SyncRow> out;
    out.reserve(count);
    std::string body;
    // Whole phrases of 41 characters are added until the length reaches 2,000, so the body ends at
    // 2,009.
    while (body.size() < 2000) {
        body += "a line of ordinary note text with words, ";
    }
    const kestrova::cloud_sync::Json time = "2025-01-01T10:00:00.000Z";
    for (std::size_t i = 0; i < count; ++i) {
        kestrova::cloud_sync::Json data = kestrova::cloud_sync::Json::object();
        // The row number makes the texts differ from row to row.
        data["body"] = "Note " + std::to_string(i) + ": " + body;
        data["bodyJson"] = nullptr;
        data["bodyFormat"] = "markdown";
        data["bodyPlaintext"] = "Note " + std::to_string(i) + ": " + body;
        // Empty columns are stored as explicit nulls rather than left out, so the JSON work covers
        // the names of all 29 columns.
        for (const char* key : {"title", "preview", "dueDate", "startDate", "endDate"}) {
            data[key] = nullptr;
        }
        data["status"] = "none";
        data["isTask"] = false;
        for (const char* key : {"completedAt", "reminderAt", "reminderContext"}) {
            data[key] = nullptr;
        }
        data["createdAt"] = time;
        data["updatedAt"] = time;
        for (const char* key :
             {"riverSyncId", "insightSyncId", "sourceQuote", "sourceCitationNumber"}) {
            data[key] = nullptr;
        }
        data["isInsight"] = false;
        data["sourceQuickAbsorbed"] = false;
        for (const char* key : {"absorbedAt", "ingestedAt", "pinnedAt", "archivedAt"}) {
            data[key] = nullptr;
        }
        data["archived"] = false;
        data["isSensitive"] = false;
        data["sensitiveChangedAt"] = nullptr;
        // The object is built anew for each row, so it can be moved into the row instead of
        // copying about 4 KB of text.
        out.emplace_back("thoughts", "note-" + std::to_string(i), std::move(data),
                         DateTime::utcFrom(2025, 1, 1), false, 1, "device-bench");
    }
    return out;
}

// The row cipher on one thread (slices of 500 rows, below the size at which a batch is split)
// beside bare AES-256-GCM over the same plaintext bytes: the ratios are what the JSON and base64
// around the cipher cost.
void BM_RowCipherOneThreadAgainstBareAes(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr std::size_t kCount = 5000;
    constexpr std::size_t kSlice = 500;
    const auto plain = noteRows(kCount);
    std::vector<std::vector<SyncRow>> slices;
    // Gives ten slices. The row count must be a multiple of the slice size, or the end of the last
    // slice would run past the end of the vector.
    for (std::size_t at = 0; at < kCount; at += kSlice) {
        slices.emplace_back(plain.begin() + static_cast<std::ptrdiff_t>(at),
                            plain.begin() + static_cast<std::ptrdiff_t>(at + kSlice));
    }
    // The JSON texts are made before any clock starts, so the two bare AES figures contain no
    // serialising. They hold the plaintext of the same 5,000 rows.
    std::vector<std::string> texts;
    for (const auto& row : plain) {
        texts.push_back(row.toJsonText());
    }
    // One nonce serves all the texts, which GCM does not permit for real data under one key. Here
    // the output is thrown away and only the time counts.
    const Bytes nonce(kestrova::services::kGcmNonceLength, 9);
    // Four running totals in seconds. The benchmark's own time covers all four parts together, so
    // the separate results are found only in the counters.
    double encrypt = 0, decrypt = 0, aes = 0, aesKeyed = 0;
    for (auto _ : state) {
        for (const auto& slice : slices) {
            auto start = Clock::now();
            const auto sealed = kestrova::services::encryptSyncRows(kKey, slice);
            encrypt += std::chrono::duration<double>(Clock::now() - start).count();
            start = Clock::now();
            // Opens what was just sealed, so both directions handle the same rows.
            const auto opened = kestrova::services::decryptSyncRows(sealed.rows, kKey);
            decrypt += std::chrono::duration<double>(Clock::now() - start).count();
            benchmark::DoNotOptimize(opened.rows.data());
        }
        const auto start = Clock::now();
        for (const auto& text : texts) {
            // A complete one-shot call per text, with the key passed each time, unlike the shared
            // context below.
            const auto box = kestrova::services::aesGcmEncrypt(
                kKey, nonce,
                std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
            benchmark::DoNotOptimize(box.cipherText.data());
        }
        aes += std::chrono::duration<double>(Clock::now() - start).count();
        // The cipher alone: one context for the key, only the nonce set per row.
        const auto keyed = Clock::now();
        // Setting up the context falls inside the keyed time, but happens once for 5,000 rows.
        kestrova::services::AesGcmContext context(
            kKey, kestrova::services::AesGcmContext::Direction::encrypt);
        Bytes out;
        std::array<std::uint8_t, kestrova::services::kGcmTagLength> tag{};
        for (const auto& text : texts) {
            // The buffer must have its size before the call, which writes through a bare pointer.
            // GCM output is as long as its input and the tag is kept apart, so the text's size is
            // enough. Reusing the buffer avoids an allocation per row.
            out.resize(text.size());
            context.encrypt(
                nonce, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                out.data(), tag);
            benchmark::DoNotOptimize(out.data());
        }
        aesKeyed += std::chrono::duration<double>(Clock::now() - keyed).count();
    }
    // All four totals cover this same number of rows, so they can be divided by one another. If
    // encrypting took 0.30 s and the keyed cipher 0.10 s, encrypt_over_keyed_aes would be 3: the
    // whole row path costs three times the cipher alone.
    const double rows = static_cast<double>(state.iterations()) * kCount;
    state.counters["keyed_aes_rows_per_s"] = rows / aesKeyed;
    state.counters["encrypt_over_keyed_aes"] = encrypt / aesKeyed;
    state.counters["decrypt_over_keyed_aes"] = decrypt / aesKeyed;
    state.counters["encrypt_rows_per_s"] = rows / encrypt;
    state.counters["decrypt_rows_per_s"] = rows / decrypt;
    state.counters["bare_aes_rows_per_s"] = rows / aes;
    state.counters["encrypt_over_aes"] = encrypt / aes;
    state.counters["decrypt_over_aes"] = decrypt / aes;
}
BENCHMARK(BM_RowCipherOneThreadAgainstBareAes)->Unit(benchmark::kMillisecond);

void BM_EncryptDecryptMedia1MiB(benchmark::State& state) {
    const Bytes file(1 << 20, 0x5A);
    for (auto _ : state) {
        const Bytes object = kestrova::services::encryptMedia(file, kKey);
        auto plain = kestrova::services::decryptMedia(std::nullopt, kKey, object);
        benchmark::DoNotOptimize(plain.data());
    }
    // A pass both encrypts and decrypts the file but counts its 1,048,576 bytes once, so the rate
    // is that of the round trip.
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_EncryptDecryptMedia1MiB)->Unit(benchmark::kMillisecond);

void BM_Argon2idSyncKey(benchmark::State& state) {
    const std::string password = "correct horse battery staple";
    const Bytes salt(32, 7);
    for (auto _ : state) {
        // The empty braces take the default parameters, so the figure follows any change to those
        // defaults.
        auto key = kestrova::services::argon2id(
            {reinterpret_cast<const std::uint8_t*>(password.data()), password.size()}, salt, {});
        benchmark::DoNotOptimize(key.data());
    }
}
// The number of passes is fixed at three instead of being left to the library, which would
// otherwise choose it from the measured time.
BENCHMARK(BM_Argon2idSyncKey)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
