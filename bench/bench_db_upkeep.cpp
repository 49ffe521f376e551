// How long the database upkeep holds the write lock: the one-time rewrite that switches on
// incremental auto-vacuum (VACUUM of the whole file, then a WAL checkpoint) by file size, and one
// incremental step of 2048 free pages. Saves wait for as long as either runs, which is what the
// live-size limit of the rewrite (UpkeepPolicy::liveRewriteLimitBytes) is chosen from.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "app/root/database_upkeep.h"
#include "core/async/run_until_complete.h"

namespace {

namespace fs = std::filesystem;
using kestrova::runUntilComplete;
using kestrova::app::ReclaimAction;
using kestrova::app::UpkeepMoment;
using kestrova::app::UpkeepPolicy;

fs::path benchDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "kestrova-bench-upkeep";
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

// A notes-like file of about `mib` MiB with a tenth of it free: rows of 2 KiB text in a WAL
// database, every tenth run of 64 rows deleted (whole pages, so the free list fills). Built once
// per size and copied for each run.
fs::path templateFile(int mib, int autoVacuum) {
    static std::map<std::pair<int, int>, fs::path> made;
    const auto key = std::make_pair(mib, autoVacuum);
    if (const auto it = made.find(key); it != made.end()) {
        return it->second;
    }
    const fs::path path = benchDir() / ("template-" + std::to_string(mib) + "-" +
                                        std::to_string(autoVacuum) + ".sqlite");
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const int rows = mib * 1024 / 2;
    exec(db, "PRAGMA auto_vacuum=" + std::to_string(autoVacuum) +
                 "; PRAGMA journal_mode=WAL; CREATE TABLE thoughts(id INTEGER PRIMARY KEY, "
                 "title TEXT, body TEXT);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(rows) +
                 ") INSERT INTO thoughts SELECT i, 'note ' || i, hex(randomblob(1000)) FROM n;"
                 "DELETE FROM thoughts WHERE (id / 64) % 10 = 0; PRAGMA wal_checkpoint(TRUNCATE);"
                 "PRAGMA user_version=93;");
    sqlite3_close(db);
    made[key] = path;
    return path;
}

std::shared_ptr<kestrova::db::AppDatabase> freshCopy(const fs::path& from) {
    const fs::path to = benchDir() / "run.sqlite";
    fs::remove(to);
    fs::remove(fs::path(to.string() + "-wal"));
    fs::remove(fs::path(to.string() + "-shm"));
    fs::copy_file(from, to);
    auto database = std::make_shared<kestrova::db::AppDatabase>(to.string());
    runUntilComplete(database->pragma("user_version"));  // open outside the measurement
    return database;
}

void BM_RewriteForIncrementalVacuum(benchmark::State& state) {
    const fs::path source = templateFile(static_cast<int>(state.range(0)), 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto database = freshCopy(source);
        state.ResumeTiming();
        const auto report =
            runUntilComplete(kestrova::app::reclaimDatabaseSpace(database, UpkeepMoment::startup));
        if (report.action != ReclaimAction::rewritten) {
            state.SkipWithError("not rewritten");
        }
        state.PauseTiming();
        runUntilComplete(database->close());
        database.reset();
        state.ResumeTiming();
    }
    state.counters["MiB"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RewriteForIncrementalVacuum)
    ->Arg(16)
    ->Arg(64)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_IncrementalStep(benchmark::State& state) {
    const fs::path source = templateFile(64, 2);
    for (auto _ : state) {
        state.PauseTiming();
        auto database = freshCopy(source);
        state.ResumeTiming();
        runUntilComplete(database->customStatement("PRAGMA incremental_vacuum(2048)"));
        state.PauseTiming();
        if (runUntilComplete(database->pragma("freelist_count")) != 0) {
            state.SkipWithError("free pages left");
        }
        state.ResumeTiming();
        state.PauseTiming();
        runUntilComplete(database->close());
        database.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IncrementalStep)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
