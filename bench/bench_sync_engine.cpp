// The first sync of 10k notes of about 2 KB: export, encrypt and compare-and-set upload from one
// device, then the download, decryption and import on a fresh second device, both against the
// loopback stand-in; beside them the bare row cipher over the same rows (encrypt and decrypt of
// the wire rows, as one batch split over threads and in slices small enough to stay on one thread)
// and bare AES-256-GCM over the same plaintext bytes. Counters are rows per second and the ratio of
// each path to its bare baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_sync_orchestrator.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/tables/sync_metadata.h"
#include "features/cloud_sync/engine/sync_orchestrator.h"
#include "features/cloud_sync/engine/tombstone_cleaner.h"
#include "features/cloud_sync/export/sync_export_service.h"
#include "features/cloud_sync/services/sync_id_service.h"
#include "features/cloud_sync/services/sync_import_decryptor.h"
#include "features/cloud_sync/services/sync_import_service.h"
#include "services/backend/backend_client.h"
#include "services/backend/soup_http_client.h"
#include "services/backend/stalled_request_guard.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/aes_gcm.h"
#include "services/encryption/encryption_password_service.h"
#include "services/encryption/sync_row_crypto.h"
#include "standin_backend.h"

namespace {

using namespace kestrova;
using namespace kestrova::cloud_sync;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 10'000;
const std::string kPassword = "bench password words";

// Resident memory in MB from /proc/self/status ("VmRSS" now, "VmHWM" the peak since the last
// resetPeakResident).
double residentMb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stod(line.substr(prefix.size())) / 1024.0;
        }
    }
    return 0;
}

void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Device {
    // Each device keeps its database in a file, as the app does: an in-memory database would hold
    // every stored row on the heap and hide what the pass itself holds.
    Device(const standin::StandinBackend& server, const std::filesystem::path& dir)
        : database(makeDatabase(dir)) {
        db::installSchemaCreation(*database);
        client = std::make_shared<backend::BackendClient>(
            backend::BackendSettings{server.baseUrl(), server.publicKey()},
            std::make_shared<backend::StalledRequestGuard>(
                std::make_shared<backend::SoupHttpClient>(), std::chrono::seconds(60)),
            secrets);
        gateway = std::make_shared<backend::SupabaseSyncService>(*client);
        preferences = std::make_unique<PreferencesStore>(dir);
        services::EncryptionPasswordOptions options;
        options.params = {1, 1024, 1, 32};
        passwords = std::make_shared<services::EncryptionPasswordService>(
            secrets, std::make_shared<services::KeyDerivationService>(), options);
        orchestrator = bench::bareOrchestrator(database, gateway, passwords, preferences.get());
    }
    ~Device() { runUntilComplete(database->close()); }

    static std::shared_ptr<db::AppDatabase> makeDatabase(const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir);
        return std::make_shared<db::AppDatabase>((dir / "kestrova_db.sqlite").string());
    }

    std::shared_ptr<services::MemorySecretStore> secrets =
        std::make_shared<services::MemorySecretStore>();
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<backend::BackendClient> client;
    std::shared_ptr<backend::SupabaseSyncService> gateway;
    std::unique_ptr<PreferencesStore> preferences;
    std::shared_ptr<services::EncryptionPasswordService> passwords;
    std::unique_ptr<SyncOrchestrator> orchestrator;
};

std::string body(int i) {
    std::string text = "Note " + std::to_string(i) + ": ";
    while (text.size() < 2000) {
        text += "a line of ordinary note text with words, ";
    }
    return text;
}

void fillNotes(Device& d) {
    bench::insertLibrary(*d.database, kRows, body);
}

void BM_FirstSync10kNotesEndToEnd(benchmark::State& state) {
    double uploadSeconds = 0, downloadSeconds = 0, openSeconds = 0, encryptSeconds = 0,
           decryptSeconds = 0, aesSeconds = 0, encryptOneThreadSeconds = 0,
           decryptOneThreadSeconds = 0;
    // Peak resident memory of the process during each pass, and its rise over the pass's start.
    double uploadPeak = 0, uploadGrowth = 0, downloadPeak = 0, downloadGrowth = 0;
    int round = 0;
    for (auto _ : state) {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("kestrova-bench-sync-" + std::to_string(round++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The stand-in is the cloud, not this device: its rows live in a file too.
        standin::StandinOptions serverOptions;
        serverOptions.databasePath = (dir / "cloud.sqlite").string();
        standin::StandinBackend server(serverOptions);
        auto a = std::make_unique<Device>(server, dir / "a");
        runUntilComplete(a->client->auth().signUp("bench@example.com", "correct horse"));
        fillNotes(*a);
        double before = residentMb("VmRSS");
        resetPeakResident();
        auto start = Clock::now();
        const SyncResult up =
            runUntilComplete(a->orchestrator->sync(kPassword, SyncActivitySource::manual));
        uploadSeconds += seconds(Clock::now() - start);
        uploadPeak = std::max(uploadPeak, residentMb("VmHWM"));
        uploadGrowth = std::max(uploadGrowth, residentMb("VmHWM") - before);
        if (!std::holds_alternative<SyncSuccess>(up)) {
            state.SkipWithError("upload pass failed");
            return;
        }

        // The devices are two machines: the first one's database and caches go before the
        // second one's pass is measured.
        a.reset();
        Device b(server, dir / "b");
        runUntilComplete(b.client->auth().signInWithPassword("bench@example.com", "correct horse"));
        // The app opens (on a first run: creates) its database at start-up, long before a sync;
        // the first device's is open before its pass too. Timed apart from the pass.
        start = Clock::now();
        runUntilComplete(db::getDeviceId(*b.database));
        openSeconds += seconds(Clock::now() - start);
        before = residentMb("VmRSS");
        resetPeakResident();
        start = Clock::now();
        const SyncResult down =
            runUntilComplete(b.orchestrator->sync(kPassword, SyncActivitySource::manual));
        downloadSeconds += seconds(Clock::now() - start);
        downloadPeak = std::max(downloadPeak, residentMb("VmHWM"));
        downloadGrowth = std::max(downloadGrowth, residentMb("VmHWM") - before);
        if (!std::holds_alternative<SyncSuccess>(down)) {
            state.SkipWithError("download pass failed");
            return;
        }

        // Bare baselines over the same rows (as the second device holds them) and key.
        const auto key = runUntilComplete(b.passwords->getOrDeriveKey(kPassword));
        const auto plain = runUntilComplete(SyncExportService(b.database).exportPlainDelta({}));
        start = Clock::now();
        const auto sealed = services::encryptSyncRows(key, plain);
        encryptSeconds += seconds(Clock::now() - start);
        start = Clock::now();
        const auto opened = services::decryptSyncRows(sealed.rows, key);
        decryptSeconds += seconds(Clock::now() - start);
        benchmark::DoNotOptimize(opened.rows.size());
        // Slices below the size at which a batch is split: the cost per row on one thread.
        constexpr std::size_t kSlice = 240;
        for (std::size_t at = 0; at < plain.size(); at += kSlice) {
            const std::vector<SyncRow> part(
                plain.begin() + static_cast<std::ptrdiff_t>(at),
                plain.begin() + static_cast<std::ptrdiff_t>(std::min(plain.size(), at + kSlice)));
            start = Clock::now();
            const auto partSealed = services::encryptSyncRows(key, part);
            encryptOneThreadSeconds += seconds(Clock::now() - start);
            start = Clock::now();
            const auto partOpened = services::decryptSyncRows(partSealed.rows, key);
            decryptOneThreadSeconds += seconds(Clock::now() - start);
            benchmark::DoNotOptimize(partOpened.rows.size());
        }
        std::vector<std::string> texts;
        for (const auto& row : plain) {
            texts.push_back(compactJson(row.toJson()));
        }
        const services::Bytes nonce = services::secureRandomBytes(services::kGcmNonceLength);
        start = Clock::now();
        for (const auto& text : texts) {
            const auto box = services::aesGcmEncrypt(
                key, nonce,
                std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
            benchmark::DoNotOptimize(box.cipherText.data());
        }
        aesSeconds += seconds(Clock::now() - start);
        std::filesystem::remove_all(dir);
    }
    const double n = static_cast<double>(state.iterations()) * kRows;
    state.counters["upload_rows_per_s"] = n / uploadSeconds;
    state.counters["download_rows_per_s"] = n / downloadSeconds;
    state.counters["fresh_database_open_ms"] =
        1000 * openSeconds / static_cast<double>(state.iterations());
    // Whole process (the stand-in cloud included) during each pass, and the pass's own rise.
    state.counters["upload_peak_mb"] = uploadPeak;
    state.counters["upload_growth_mb"] = uploadGrowth;
    state.counters["download_peak_mb"] = downloadPeak;
    state.counters["download_growth_mb"] = downloadGrowth;
    state.counters["row_encrypt_rows_per_s"] = n / encryptSeconds;
    state.counters["row_decrypt_rows_per_s"] = n / decryptSeconds;
    state.counters["bare_aes_rows_per_s"] = n / aesSeconds;
    state.counters["row_encrypt_over_aes"] = encryptSeconds / aesSeconds;
    state.counters["row_decrypt_over_aes"] = decryptSeconds / aesSeconds;
    state.counters["row_encrypt_1thread_over_aes"] = encryptOneThreadSeconds / aesSeconds;
    state.counters["row_decrypt_1thread_over_aes"] = decryptOneThreadSeconds / aesSeconds;
}
BENCHMARK(BM_FirstSync10kNotesEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
