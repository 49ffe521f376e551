// The note list of the home screen: 10k notes listed with their derived facts (the body reads in
// slices of 500 and the parse off the main thread), the same list again once the summaries are
// cached, and the time from opening a folder's watched list to its first delivered rows. Also
// the read of a long note's body JSON for its facts and checklist counts, which each save of it
// does once: as a tree (before), and in one pass without the tree.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_long_note.h"
#include "core/async/run_until_complete.h"
#include "core/json/json_reader.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/query/session.h"
#include "db/tables/thought_task_stats.h"
#include "notes/logic/thought_body_facts.h"
#include "notes/providers/note_lists.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes/services/body_forms.h"

namespace {

using kestrova::DateTime;
using kestrova::runUntilComplete;
using kestrova::db::AppDatabase;
using kestrova::db::Session;
using kestrova::sensitive::SensitiveAccess;

constexpr int kNotes = 10'000;

std::unique_ptr<AppDatabase> databaseWithNotes() {
    auto db = std::make_unique<AppDatabase>(":memory:");
    kestrova::db::installSchemaCreation(*db);
    kestrova::notes::ThoughtsRepository repo(*db);
    runUntilComplete(db->transaction([&repo](Session& s) {
        const DateTime now = DateTime::now();
        for (int i = 0; i < kNotes; ++i) {
            kestrova::notes::NewThoughtFields fields;
            fields.body = "Body of note " + std::to_string(i) + "\n- [ ] first\n- [x] second";
            repo.insertThought(s, "Title " + std::to_string(i), fields, now);
        }
    }));
    return db;
}

AppDatabase& shared() {
    static std::unique_ptr<AppDatabase> db = databaseWithNotes();
    return *db;
}

void invalidateSummaries(AppDatabase& db) {
    runUntilComplete(
        db.customUpdate("UPDATE thoughts SET version = version + 1", {}, {{"thoughts"}}));
}

void BM_List10kNotesWithFacts(benchmark::State& state) {
    AppDatabase& db = shared();
    const std::string sql = kestrova::notes::noteListSql(std::nullopt, SensitiveAccess::hidden());
    for (auto _ : state) {
        state.PauseTiming();
        invalidateSummaries(db);
        state.ResumeTiming();
        auto rows = runUntilComplete(db.customSelect(sql));
        auto notes = runUntilComplete(kestrova::notes::thoughtsFromListRows(db, std::move(rows)));
        benchmark::DoNotOptimize(notes.data());
        if (notes.size() != kNotes) {
            state.SkipWithError("wrong count");
        }
    }
}
BENCHMARK(BM_List10kNotesWithFacts)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_List10kNotesCached(benchmark::State& state) {
    AppDatabase& db = shared();
    const std::string sql = kestrova::notes::noteListSql(std::nullopt, SensitiveAccess::hidden());
    runUntilComplete(
        kestrova::notes::thoughtsFromListRows(db, runUntilComplete(db.customSelect(sql))));
    for (auto _ : state) {
        auto rows = runUntilComplete(db.customSelect(sql));
        auto notes = runUntilComplete(kestrova::notes::thoughtsFromListRows(db, std::move(rows)));
        benchmark::DoNotOptimize(notes.data());
    }
}
BENCHMARK(BM_List10kNotesCached)->Unit(benchmark::kMillisecond)->Iterations(10);

// Open to first row: the watched list starts, emits, and its rows become list notes.
void BM_OpenToFirstRow(benchmark::State& state) {
    AppDatabase& db = shared();
    for (auto _ : state) {
        state.PauseTiming();
        invalidateSummaries(db);
        state.ResumeTiming();
        auto first = [](AppDatabase& database) -> kestrova::Task<std::size_t> {
            auto stream = kestrova::notes::watchNoteListRows(database, std::nullopt,
                                                             SensitiveAccess::hidden());
            auto firstRows = stream.first();
            auto rows = co_await std::move(firstRows);
            auto mapping = kestrova::notes::thoughtsFromListRows(database, std::move(rows));
            auto notes = co_await std::move(mapping);
            co_return notes.size();
        };
        benchmark::DoNotOptimize(runUntilComplete(first(db)));
    }
}
BENCHMARK(BM_OpenToFirstRow)->Unit(benchmark::kMillisecond)->Iterations(5);

// The 1 MB note of the composed app's benchmark (bench_app_keys), as its body JSON.
const std::string& longBodyJson() {
    static const std::string json = [] {
        const std::string text = kestrova::bench::longNoteMarkdown(10'000);
        return *kestrova::notes::storedBodyFormsFromMarkdown(text).bodyJson;
    }();
    return json;
}

void BM_LongBodyJsonFactsAsTree(benchmark::State& state) {
    const std::string& json = longBodyJson();
    for (auto _ : state) {
        const auto tree = kestrova::readJsonOrDiscarded<nlohmann::ordered_json>(json);
        benchmark::DoNotOptimize(kestrova::db::taskStatsFromDelta(tree));
    }
    state.counters["json_mb"] = static_cast<double>(json.size()) / (1024 * 1024);
    state.SetLabel("the tree and the task count only (less than the facts took)");
}
BENCHMARK(BM_LongBodyJsonFactsAsTree)->Unit(benchmark::kMillisecond);

void BM_LongBodyJsonFactsInOnePass(benchmark::State& state) {
    const std::string& json = longBodyJson();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrova::notes::summaryOfBodyJson(json));
    }
    state.counters["json_mb"] = static_cast<double>(json.size()) / (1024 * 1024);
    state.SetLabel("facts and task count");
}
BENCHMARK(BM_LongBodyJsonFactsInOnePass)->Unit(benchmark::kMillisecond);

}  // namespace
