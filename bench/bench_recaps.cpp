// Recaps: a note save with the recap recorder against the same save without it; an aggregation
// pass over a year of metrics for 10k notes against the bare SQL of its range sums on the same
// connection; and the notes stack of every day since the first note (10k and 100k notes).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/query/session.h"
#include "features/recaps/services/recap_aggregation_service.h"
#include "features/recaps/services/recap_metrics_recorder.h"
#include "notes/repositories/thoughts_repository.h"

namespace {

using kestrova::DateTime;
using kestrova::runUntilComplete;
using kestrova::db::AppDatabase;
using kestrova::db::Session;
namespace recaps = kestrova::recaps;

std::shared_ptr<AppDatabase> freshDatabase() {
    auto db = std::make_shared<AppDatabase>(":memory:");
    kestrova::db::installSchemaCreation(*db);
    runUntilComplete(db->customStatement("SELECT 1"));
    return db;
}

// Saves alternate between two bodies, so every save changes the note and counts an edit.
void saveLoop(benchmark::State& state, bool withRecorder) {
    auto db = freshDatabase();
    recaps::RecapMetricsRecorder recorder(*db);
    kestrova::notes::ThoughtsRepositoryOptions options;
    options.recap = withRecorder ? &recorder : nullptr;
    kestrova::notes::ThoughtsRepository notes(*db, options);
    const auto id = runUntilComplete(notes.create("A note\nwith a body of several words"));
    auto note = *runUntilComplete(notes.getThoughtById(id));
    int i = 0;
    for (auto _ : state) {
        note.bodyPlaintext = (i++ % 2 == 0) ? "with a body of several more words" : "short";
        note.body = note.bodyPlaintext;
        note = runUntilComplete(notes.updateThoughtFields(note));
    }
}

void BM_NoteSaveWithRecorder(benchmark::State& state) {
    saveLoop(state, true);
}
void BM_NoteSaveWithoutRecorder(benchmark::State& state) {
    saveLoop(state, false);
}
BENCHMARK(BM_NoteSaveWithoutRecorder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoteSaveWithRecorder)->Unit(benchmark::kMicrosecond);

// A year of metrics: each of `notes` notes active on 12 days spread over the year.
std::shared_ptr<AppDatabase> yearOfMetrics(int notes, const recaps::RecapClock& clock) {
    auto db = freshDatabase();
    const recaps::CivilDay today = clock.today();
    runUntilComplete(db->transaction([&](Session& s) {
        for (int n = 0; n < notes; ++n) {
            for (int k = 0; k < 12; ++k) {
                const auto day = today.addDays(-((n * 7 + k * 31) % 365));
                const std::string key = recaps::recapDayKey(day);
                const std::string note = "note-" + std::to_string(n);
                s.runInsert(
                    "INSERT OR IGNORE INTO recap_daily_thought_metrics (sync_id, day_key, "
                    "device_id, thought_sync_id, river_sync_id, words_added, read_ms, "
                    "open_count, updated_at) VALUES (?, ?, 'd', ?, ?, ?, ?, 1, 0)",
                    {"recap-metric:" + key + ":" + note + ":d", key, note,
                     "river-" + std::to_string(n % 40), std::int64_t{n % 50},
                     std::int64_t{(n % 13) * 1000}});
            }
        }
    }));
    return db;
}

// The bare range sums of one pass: each card's eleven totals and the late check's per-day and
// per-month sums, straight through sqlite3 on the same connection.
void bareRangeSums(sqlite3* handle, const recaps::CivilDay& today) {
    const auto sum = [&](const std::string& from, const std::string& to, bool byDay) {
        std::string sql =
            "SELECT SUM(words_added), SUM(words_deleted), SUM(checkboxes_checked), "
            "SUM(checkboxes_unchecked), SUM(read_ms), SUM(open_count), SUM(edit_count), "
            "SUM(thought_created_count), SUM(thought_deleted_count), "
            "SUM(thought_archived_count), SUM(thought_unarchived_count) FROM "
            "recap_daily_thought_metrics WHERE deleted = 0 AND day_key >= ?1 AND day_key <= ?2";
        if (byDay) {
            sql += " GROUP BY day_key";
        }
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, from.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, to.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        }
        sqlite3_finalize(stmt);
    };
    for (int back = 0; back <= 3; ++back) {
        const auto key = recaps::recapDayKey(today.addDays(-back));
        sum(key, key, false);
    }
    sum(recaps::recapDayKey(today.addDays(-91)), recaps::recapDayKey(today.addDays(-4)), true);
    for (int back = 1; back <= 12; ++back) {
        const auto first = today.firstOfMonth().addMonths(-back);
        sum(recaps::recapDayKey(first), recaps::recapDayKey(first.lastOfMonth()), false);
    }
}

// Noon today: cards are only made from 07:00 on.
recaps::RecapClock noonClock() {
    recaps::RecapClock clock;
    const DateTime noon = clock.startOfDay(clock.today()).add(std::chrono::hours(12));
    clock.now = [noon] { return noon; };
    return clock;
}

void BM_AggregationPassYear10k(benchmark::State& state) {
    const recaps::RecapClock clock = noonClock();
    auto db = yearOfMetrics(static_cast<int>(state.range(0)), clock);
    auto repo = std::make_shared<recaps::RecapRepository>(db, clock);
    auto service = std::make_shared<recaps::RecapAggregationService>(db, repo, nullptr);
    runUntilComplete(service->ensureRecentCards());  // the backfill and first cards
    // The pass of every return to the foreground: today's and the last three days' cards
    // recomputed, last month's kept, every card of the horizon checked against the metrics.
    for (auto _ : state) {
        runUntilComplete(service->ensureRecentCards());
    }
}
BENCHMARK(BM_AggregationPassYear10k)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_AggregationBareRangeSums(benchmark::State& state) {
    const recaps::RecapClock clock = noonClock();
    auto db = yearOfMetrics(static_cast<int>(state.range(0)), clock);
    const recaps::CivilDay today = clock.today();
    for (auto _ : state) {
        runUntilComplete(db->run([today](Session& s) { bareRangeSums(s.handle(), today); }));
    }
}
BENCHMARK(BM_AggregationBareRangeSums)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_ThoughtStackEachYear(benchmark::State& state) {
    auto db = freshDatabase();
    recaps::RecapClock clock;
    const auto now = DateTime::nowUtc().epochMillis() / 1000;
    const auto notes = state.range(0);
    runUntilComplete(db->transaction([&](Session& s) {
        for (std::int64_t n = 0; n < notes; ++n) {
            const std::int64_t created = now - 365 * 86'400 + (n * 86'400 * 365) / notes;
            s.runInsert(
                "INSERT INTO thoughts (title, body, body_plaintext, created_at, updated_at, "
                "archived, archived_at) VALUES ('n', '', '', ?, ?, ?, ?)",
                {created, created, std::int64_t{n % 3 == 0 ? 1 : 0},
                 n % 3 == 0 ? kestrova::db::SqlValue(created + 86'400 * 30)
                            : kestrova::db::SqlValue(nullptr)});
        }
    }));
    recaps::RecapRepository repo(db, clock);
    for (auto _ : state) {
        auto points =
            runUntilComplete(repo.thoughtStackForRange(recaps::RecapWordTrendRange::eachYear));
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_ThoughtStackEachYear)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
