// The sync import of 10k decrypted note rows in one pass, beside bare INSERTs of the same rows
// into the same schema (so the same full-text and sensitive-clock triggers fire). Both run in one
// transaction on the database worker; the counters give rows per second for each and the ratio
// import / bare, which is what a regression shows in.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/cloud_sync/import/import_pass.h"

namespace {

using kestrova::DateTime;
using kestrova::runUntilComplete;
using kestrova::cloud_sync::Json;
using kestrova::cloud_sync::SyncRow;
using kestrova::db::AppDatabase;
using kestrova::db::Session;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 10'000;

// Bodies of a short line, or of about `bodyLength` bytes of ordinary words (the end-to-end sync
// benchmark's notes), where the full-text index takes most of an insert.
std::vector<SyncRow> noteRows(std::size_t bodyLength) {
    std::string filler;
    while (filler.size() < bodyLength) {
        filler += " a line of ordinary note text with words,";
    }
    std::vector<SyncRow> rows;
    rows.reserve(kRows);
    const DateTime updated = DateTime::utcFrom(2025, 3, 1);
    for (int i = 0; i < kRows; ++i) {
        Json data = {{"body", "Imported note body number " + std::to_string(i) + filler},
                     {"title", "Note " + std::to_string(i)},
                     {"bodyFormat", "markdown"},
                     {"createdAt", "2025-01-01T00:00:00.000Z"},
                     {"isSensitive", i % 10 == 0}};
        rows.emplace_back("thoughts", "note-" + std::to_string(i), std::move(data), updated, false,
                          1, std::string("device-other"));
    }
    return rows;
}

std::unique_ptr<AppDatabase> freshDatabase() {
    auto db = std::make_unique<AppDatabase>(":memory:");
    kestrova::db::installSchemaCreation(*db);
    runUntilComplete(db->customSelect("SELECT 1"));
    return db;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_ImportVersusBareInsert10kNotes(benchmark::State& state) {
    const std::vector<SyncRow> rows = noteRows(static_cast<std::size_t>(state.range(0)));
    double importSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        auto importDb = freshDatabase();
        const auto importStart = Clock::now();
        runUntilComplete(importDb->run([&](Session& s) {
            s.transaction([&](Session& t) {
                kestrova::cloud_sync::ImportPassOptions options;
                options.deviceId = "device-local";
                kestrova::cloud_sync::ImportPass pass(t, *importDb, std::move(options));
                pass.importBatch(rows);
            });
        }));
        importSeconds += seconds(Clock::now() - importStart);
        runUntilComplete(importDb->close());

        auto bareDb = freshDatabase();
        const auto bareStart = Clock::now();
        runUntilComplete(bareDb->run([&](Session& s) {
            s.transaction([&](Session& t) {
                for (const SyncRow& row : rows) {
                    t.runInsert(
                        "INSERT INTO thoughts (body, title, body_format, body_plaintext, "
                        "created_at, updated_at, is_sensitive, sync_id, version, "
                        "last_writer_device_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {row.data["body"].get<std::string>(), row.data["title"].get<std::string>(),
                         std::string("markdown"), row.data["body"].get<std::string>(),
                         std::int64_t{1735689600}, row.updatedAt.epochMillis() / 1000,
                         std::int64_t{row.data["isSensitive"].get<bool>() ? 1 : 0}, row.rowId,
                         row.version, *row.lastWriterDeviceId});
                }
            });
        }));
        bareSeconds += seconds(Clock::now() - bareStart);
        runUntilComplete(bareDb->close());
    }
    const double n = static_cast<double>(state.iterations()) * kRows;
    state.counters["import_rows_per_s"] = n / importSeconds;
    state.counters["bare_rows_per_s"] = n / bareSeconds;
    state.counters["import_over_bare_time"] = importSeconds / bareSeconds;
}
BENCHMARK(BM_ImportVersusBareInsert10kNotes)
    ->Arg(0)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
