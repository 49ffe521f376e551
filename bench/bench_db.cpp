// The query layer without full-text search: writing 100k notes in one transaction through the
// typed insert (integrity check, statement cache, binding), and reading pages and whole lists of
// them back as typed rows. The work runs on the database worker, so times are wall-clock.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"

namespace {

using kestrova::DateTime;
using kestrova::runUntilComplete;
using kestrova::db::AppDatabase;
using kestrova::db::Session;
using kestrova::db::ThoughtsCompanion;

// Measures writing and reading notes through the typed query layer on an in-memory database. The
// calling thread hands work to the database and blocks in runUntilComplete until it is done, which
// is why the benchmarks ask for real time rather than this thread's CPU time. The insert benchmark
// makes a new database for each pass, while the two reading benchmarks share one that is filled
// once.
constexpr int kNotes = 100'000;

// A plain schema: only the generated tables, no full-text index or triggers.
std::unique_ptr<AppDatabase> emptyDatabase() {
    auto db = std::make_unique<AppDatabase>(":memory:");
    // The callback has to be in place before the first query, so that the tables exist once the
    // database is open. It captures the plain pointer, which stays valid when the unique_ptr is
    // moved out to the caller.
    db->setCreationCallback(
        [raw = db.get()](Session& s) { AppDatabase::createGeneratedTables(s, *raw); });
    // A trivial query brings the opening and table creation forward, out of the time of whatever
    // the caller measures next.
    runUntilComplete(db->customSelect("SELECT 1"));
    return db;
}

void insertNotes(AppDatabase& db, int count) {
    runUntilComplete(db.transaction([&db, count](Session& s) {
        // All the notes get one and the same time, so a sort by updatedAt alone would leave their
        // order open.
        const DateTime now = DateTime::now();
        for (int i = 0; i < count; ++i) {
            s.insert(db.thoughts(),
                     ThoughtsCompanion::insert("Note body number " + std::to_string(i),
                                               {.bodyFormat = "markdown",
                                                .bodyPlaintext = "Note body",
                                                .title = "Title " + std::to_string(i),
                                                .createdAt = now,
                                                .updatedAt = now,
                                                .syncId = AppDatabase::generateUuid(),
                                                .version = std::int64_t{1}}));
        }
    }));
}

void BM_Insert100kNotesInOneTransaction(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto db = emptyDatabase();
        state.ResumeTiming();
        insertNotes(*db, kNotes);
        // Closing and freeing the database are untimed, and the close is waited for before the
        // object goes away.
        state.PauseTiming();
        runUntilComplete(db->close());
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNotes);
}
BENCHMARK(BM_Insert100kNotesInOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

class NotesFixture {
  public:
    static AppDatabase& db() {
        // Filled on the first call and kept for later ones. The benchmarks call this before their
        // loops, so the 100,000 inserts stay out of the timings.
        static const std::unique_ptr<AppDatabase> instance = [] {
            auto db = emptyDatabase();
            insertNotes(*db, kNotes);
            // The index leads with the filtered column and continues with the sort column, so
            // SQLite can walk the notes that are not deleted in time order instead of sorting the
            // table.
            runUntilComplete(
                db->customStatement("CREATE INDEX IF NOT EXISTS bench_thoughts_updated ON "
                                    "thoughts(deleted, updated_at)"));
            return db;
        }();
        return *instance;
    }
};

void BM_ListNewest200Notes(benchmark::State& state) {
    AppDatabase& db = NotesFixture::db();
    const auto& t = db.thoughts();
    for (auto _ : state) {
        // The id settles ties between equal times, which here means the whole order: the page
        // holds the 200 highest ids.
        auto rows = runUntilComplete(db.select(t, {.where = t.deleted.equals(false),
                                                   .orderBy = {t.updatedAt.desc(), t.id.desc()},
                                                   .limit = 200}));
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ListNewest200Notes)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReadAll100kNotesAsRows(benchmark::State& state) {
    AppDatabase& db = NotesFixture::db();
    for (auto _ : state) {
        // With no filter and no limit, the time includes building a typed row for all 100,000
        // notes.
        auto rows = runUntilComplete(db.select(db.thoughts()));
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kNotes);
}
BENCHMARK(BM_ReadAll100kNotesAsRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
