// What the start-up open's check of a write-ahead file costs on a realistic profile (the 10k-note
// fixture, 200 folders) after a run that was killed, so that the "-wal" holds the app's own
// frames: the check reads the database once through them (PRAGMA quick_check on a read-only
// connection) before the open goes on. Side by side in one run: the check alone, the whole
// start-up open with and without it, and the bare baseline (SQLite opening the same files and
// closing, which replays and checkpoints the frames). The check now begins with a copy of the
// file and the "-wal" as found, measured on its own too. A start after a clean close has no
// "-wal" and pays for the marker's read and one file look-up.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/startup/startup_open.h"
#include "db/startup/wal_guard.h"
#include "home_fixture.h"
#include "support/sqlite_file_faults.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrova;

fs::path workFile() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "kestrova-bench-db-startup";
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir / "kestrova_db.sqlite";
}

// A fresh copy of the fixture with the frames of a killed run in its "-wal" (a save of 100 notes).
void prepareKilledRun(const fs::path& file) {
    static const fs::path fixture = fixtures::sharedHomeFixtureFile({10000, 200});
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(file.string() + suffix);
    }
    fs::copy_file(fixture, file);
    test_faults::leaveWalFrames(
        file, {"UPDATE thoughts SET updated_at = updated_at + 1 WHERE id % 100 = 0"});
}

void BM_WalCheckAlone10k(benchmark::State& state) {
    const fs::path file = workFile();
    for (auto _ : state) {
        state.PauseTiming();
        prepareKilledRun(file);
        state.ResumeTiming();
        benchmark::DoNotOptimize(db::guardAgainstForeignWal(file.string()));
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_WalCheckAlone10k)->Unit(benchmark::kMillisecond)->Iterations(8);

// Of the check, the copy of the file and its "-wal" as found (flushed, published by a rename).
void BM_KeepCopyAlone10k(benchmark::State& state) {
    const fs::path file = workFile();
    for (auto _ : state) {
        state.PauseTiming();
        prepareKilledRun(file);
        state.ResumeTiming();
        benchmark::DoNotOptimize(db::keepDatabaseAndWalAside(file.string(), "20260101T000000Z"));
    }
}
BENCHMARK(BM_KeepCopyAlone10k)->Unit(benchmark::kMillisecond)->Iterations(8);

// Arg 1: the start-up open with the check (as the app runs it); 0: without it.
void BM_StartupOpenAfterKilledRun10k(benchmark::State& state) {
    const fs::path file = workFile();
    const bool guarded = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        prepareKilledRun(file);
        state.ResumeTiming();
        auto failure = runUntilComplete(db::openDatabaseBeforeStartup([&] {
            db::AppDatabaseOptions options;
            if (guarded) {
                options.beforeSqliteOpen = [](const std::string& main) {
                    (void)db::guardAgainstForeignWal(main);
                };
            }
            auto opened = std::make_unique<db::AppDatabase>(file.string(), std::move(options));
            db::installMigrationStrategy(*opened);
            return opened;
        }));
        benchmark::DoNotOptimize(failure);
    }
}
BENCHMARK(BM_StartupOpenAfterKilledRun10k)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

// The bare baseline: SQLite opens the files, reads once and closes (replay and checkpoint).
void BM_BareOpenAfterKilledRun10k(benchmark::State& state) {
    const fs::path file = workFile();
    for (auto _ : state) {
        state.PauseTiming();
        prepareKilledRun(file);
        state.ResumeTiming();
        sqlite3* raw = nullptr;
        sqlite3_open(file.c_str(), &raw);
        sqlite3_exec(raw, "SELECT 1", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
}
BENCHMARK(BM_BareOpenAfterKilledRun10k)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
