// The AI note library: loading a turn's note index of 10,000 notes in 1,000 folders against the
// same two queries on bare SQLite (the ratio is the figure to watch), and the search function
// over a source that returns 100 hits.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/ai/harness/library/ai_database_note_source.h"
#include "features/ai/harness/tools/ai_note_tools.h"

namespace {

using namespace kestrova;
using namespace kestrova::ai;
using Clock = std::chrono::steady_clock;

// Both counts are written into the SQL below. Note ids run from 1 to kNotes, a range the search
// hits further down rely on.
constexpr int kFolders = 1000;
constexpr int kNotes = 10000;

// The database is a file because a second, bare SQLite connection opens it by path; an in-memory
// one could not be reached that way. The process id in the name keeps benchmarks running side by
// side apart.
struct Fixture {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("kestrova-bench-notelib-" + std::to_string(::getpid()) + ".db");
    std::shared_ptr<db::AppDatabase> database;

    Fixture() {
        // Clears a file left by an earlier process that had the same id. Nothing happens if there
        // is none.
        std::filesystem::remove(path);
        database = std::make_shared<db::AppDatabase>(path.string());
        db::installSchemaCreation(*database);
        // Folders go in first because the notes refer to their ids. The first 100 have no parent
        // and the rest hang under them: folder 250 gets parent 250 % 100 + 1 = 51. Names repeat,
        // so folders 1, 301, 601 and 901 are all 'Folder 1'. Every 97th is marked sensitive.
        runUntilComplete(database->customStatement(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kFolders) +
            ") INSERT INTO rivers (id, name, parent_river_id, is_sensitive) SELECT i, 'Folder ' || "
            "(i % 300), CASE WHEN i > 100 THEN i % 100 + 1 END, CASE WHEN i % 97 = 0 THEN 1 ELSE "
            "0 END FROM n"));
        // Mixes the cases an index has to handle. Every tenth note has no title, every seventh no
        // folder, and titles repeat every 2,000 notes. Note 1234 lands in folder 1234 % 1000 + 1 =
        // 235. Every 50th note is an insight and the one after it points back to it, as 51 does to
        // 50; the i > 1 test keeps note 1 from pointing at a note 0.
        runUntilComplete(database->customStatement(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kNotes) +
            ") INSERT INTO thoughts (id, body, title, preview, river_id, created_at, updated_at, "
            "sync_id, is_insight, insight_id, archived) SELECT i, 'Body ' || i, CASE WHEN i % 10 = "
            "0 "
            "THEN NULL ELSE 'Note ' || (i % 2000) END, 'preview words of note ' || i, CASE WHEN "
            "i % 7 = 0 THEN NULL ELSE i % " +
            std::to_string(kFolders) +
            " + 1 END, i, i * 2, lower(hex(randomblob(16))), CASE WHEN i % 50 = 0 THEN 1 ELSE 0 "
            "END, CASE WHEN i % 50 = 1 AND i > 1 THEN i - 1 END, CASE WHEN i % 31 = 0 THEN 1 ELSE "
            "0 END FROM n"));
    }
    ~Fixture() {
        // The database is closed before its file is removed.
        runUntilComplete(database->close());
        std::filesystem::remove(path);
    }
};

Fixture& fixture() {
    // Built on the first call and shared by the benchmarks, which call this before their loops so
    // that filling the tables is never timed. It is destroyed at normal program exit.
    static Fixture f;
    return f;
}

// Keeps values by kind and not by column, which is enough for measuring the cost of reading them.
struct BareRow {
    std::vector<std::int64_t> numbers;
    std::vector<std::string> texts;
};

// The two queries on a bare connection, every column of every row read into plain rows.
std::size_t bareQueries(sqlite3* handle) {
    std::vector<BareRow> rows;
    // The flag says whether the query takes a parameter: the folder query gets 0 for its first
    // one, and the note query is run as it is.
    for (const auto& [sql, bind] :
         {std::pair{AiDatabaseNoteSource::folderQuery(), true},
          std::pair{AiDatabaseNoteSource::noteQuery(false, false), false}}) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr);
        if (bind)
            sqlite3_bind_int(stmt, 1, 0);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            BareRow row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // The type is checked before the value is read, since SQLite may convert a value
                // on reading. Text is copied because its pointer lasts only until the next step; a
                // null column is read as the number 0.
                if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                    row.texts.emplace_back(
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
                else
                    row.numbers.push_back(sqlite3_column_int64(stmt, c));
            }
            rows.push_back(std::move(row));
        }
        // Statements must be finalized before the caller closes the connection, or sqlite3_close
        // refuses with SQLITE_BUSY.
        sqlite3_finalize(stmt);
    }
    return rows.size();
}

void BM_NoteIndexAgainstBareQueries(benchmark::State& state) {
    auto& f = fixture();
    sqlite3* handle = nullptr;
    // Opened once, outside the timing, as a read-only connection beside the fixture's own.
    sqlite3_open_v2(f.path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    AiDatabaseNoteSource source({f.database, false, false, nullptr, nullptr});
    double indexSeconds = 0;
    double bareSeconds = 0;
    std::size_t notes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const auto index = runUntilComplete(source.loadIndex());
        // The index is held until the iteration ends, after both readings, so letting go of it is
        // in neither time. The bare rows are freed inside bareQueries and count there.
        indexSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        notes = index->notes().size();
        start = Clock::now();
        benchmark::DoNotOptimize(bareQueries(handle));
        bareSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    sqlite3_close(handle);
    const auto n = static_cast<double>(state.iterations());
    state.counters["index_ms"] = indexSeconds * 1000 / n;
    state.counters["bare_ms"] = bareSeconds * 1000 / n;
    state.counters["ratio"] = indexSeconds / bareSeconds;
    state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_NoteIndexAgainstBareQueries)->Unit(benchmark::kMillisecond)->Iterations(10);

// Building the index from entries already read: paths, keys and lookup maps only.
void BM_NoteIndexBuildOnly(benchmark::State& state) {
    auto& f = fixture();
    AiDatabaseNoteSource source({f.database, false, false, nullptr, nullptr});
    // Loaded once before the loop, so no query falls into the timed part.
    const auto loaded = runUntilComplete(source.loadIndex());
    for (auto _ : state)
        benchmark::DoNotOptimize(AiNoteIndex(loaded->folders(), loaded->notes()));
}
BENCHMARK(BM_NoteIndexBuildOnly)->Unit(benchmark::kMillisecond);

// Answers searches from memory, so the benchmark measures the search function and not a database
// search. The index must be set before use, as loadIndex hands out whatever is there.
class HitSource : public AiNoteSource {
  public:
    std::shared_ptr<const AiNoteIndex> index;
    Task<std::shared_ptr<const AiNoteIndex>> loadIndex() override { co_return index; }
    // Ignores both the query and the limit and gives 100 hits whatever is asked.
    Task<std::vector<AiNoteSearchHit>> search(std::string, int) override {
        std::vector<AiNoteSearchHit> hits;
        // Steps of 97 spread the hits over the notes: ids 1, 98, 195 and on to 9,604. They stay
        // below kNotes, so none wraps round or repeats.
        for (int i = 0; i < 100; ++i)
            hits.push_back({i * 97 % kNotes + 1, "budget line"});
        co_return hits;
    }
    Task<std::optional<std::string>> noteText(std::int64_t id) override {
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += "line " + std::to_string(i) + (i == 20 ? " budget for " : " ") +
                    std::to_string(id) + "\n";
        co_return text;
    }
};

void BM_SearchFunctionOverHundredHits(benchmark::State& state) {
    auto& f = fixture();
    auto source = std::make_shared<HitSource>();
    // Used only to load a real index from the fixture, which the in-memory source then serves.
    AiDatabaseNoteSource db({f.database, false, false, nullptr, nullptr});
    source->index = runUntilComplete(db.loadIndex());
    for (auto _ : state) {
        // The library, evidence registry and tools are new for each search, so none of these
        // objects carries state over from the last one. Making them is part of the time.
        auto library =
            std::make_shared<AiNoteLibrary>(source, std::make_shared<AiEvidenceRegistry>());
        // A fixed date keeps the run independent of the day it is made.
        AiNoteTools tools(library, DateTime::utcFrom(2024, 1, 1));
        benchmark::DoNotOptimize(runUntilComplete(tools.search(Json{{"query", "budget"}})));
    }
}
BENCHMARK(BM_SearchFunctionOverHundredHits)->Unit(benchmark::kMillisecond);

}  // namespace
