// The start-up upgrade of a schema-91 file holding 100k notes: the pre-migration copy (VACUUM
// INTO, header check, fsync, publish) followed by the last step (the folder-count index rebuilt)
// and the closing backfill, all in one transaction, as the app does it behind the splash screen.
// Each iteration works on a fresh copy of the same file; preparing it is not timed.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/migration/pre_migration_copy.h"
#include "db/startup/startup_open.h"

namespace {

namespace fs = std::filesystem;
using kestrova::runUntilComplete;
using kestrova::db::AppDatabase;

constexpr int kNotes = 100'000;

void execRaw(const fs::path& file, const std::string& sql) {
    sqlite3* raw = nullptr;
    sqlite3_open(file.c_str(), &raw);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, sqlite3_close_v2);
    if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db.get()));
    }
}

// A schema-91 file: the current schema with the old folder-count index and 100k notes.
fs::path makeVersion91File(const fs::path& folder) {
    const fs::path file = folder / "template.sqlite";
    {
        AppDatabase db{file.string()};
        kestrova::db::installSchemaCreation(db);
        runUntilComplete(db.customSelect("SELECT 1"));
        runUntilComplete(db.close());
    }
    execRaw(file,
            "PRAGMA journal_mode=DELETE; BEGIN; "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(kNotes) +
                ") INSERT INTO thoughts (body, body_plaintext, title, created_at, "
                "updated_at, sync_id) SELECT 'Note body number ' || i, 'Note body "
                "number ' || i, 'Title ' || i, 1700000000 + i, 1700000000 + i, "
                "lower(hex(randomblob(16))) FROM n; COMMIT; "
                "DROP INDEX idx_thoughts_river_counts; "
                "CREATE INDEX idx_thoughts_river_counts ON thoughts(river_id, archived); "
                "PRAGMA user_version = 91;");
    return file;
}

void BM_MigrateVersion91With100kNotes(benchmark::State& state) {
    const fs::path folder =
        fs::temp_directory_path() / ("kestrova-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path source = makeVersion91File(folder);
    const fs::path work = folder / "kestrova_db.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        kestrova::db::deletePreMigrationCopies(work.string());
        fs::copy_file(source, work, fs::copy_options::overwrite_existing);
        state.ResumeTiming();

        AppDatabase db{work.string()};
        kestrova::db::installMigrationStrategy(db);
        runUntilComplete(db.customSelect("SELECT 1"));
        runUntilComplete(db.close());
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_MigrateVersion91With100kNotes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
