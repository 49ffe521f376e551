// Full-text index of notes: writing 100k notes through the index triggers, and ranked (bm25)
// searches over them. The notes are synthetic: a 2,000-word vocabulary drawn with a Zipf-like
// skew, so common and rare terms both exist, as in real writing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>

#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"

namespace {

using kestrova::runUntilComplete;
using kestrova::db::AppDatabase;
using kestrova::db::Session;
using kestrova::db::SqlValue;

constexpr int kNotes = 100'000;
constexpr int kVocabulary = 2'000;

std::string word(int rank) {
    static const char* const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "to", "vi",
                                            "ze", "bo", "da", "fe", "gu", "hi", "jo", "pe"};
    std::string w;
    for (int r = rank + 17; r > 0; r /= 16) {
        w += syllables[r % 16];
    }
    return w;
}

class TextSource {
  public:
    TextSource() : rng_(42) {
        std::vector<double> weights;
        for (int i = 1; i <= kVocabulary; ++i) {
            weights.push_back(1.0 / i);
        }
        pick_ = std::discrete_distribution<int>(weights.begin(), weights.end());
    }
    std::string words(int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            out += (i == 0 ? "" : " ") + word(pick_(rng_));
        }
        return out;
    }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  private:
    std::mt19937 rng_;
    std::discrete_distribution<int> pick_;
};

// A database file with the full schema in a folder of its own, removed afterwards.
class BenchDatabase {
  public:
    BenchDatabase() {
        gchar* made = g_dir_make_tmp("kestrova-bench-XXXXXX", nullptr);
        folder_ = made;
        g_free(made);
        db_ = std::make_unique<AppDatabase>(folder_ + "/kestrova_db.sqlite");
        kestrova::db::installSchemaCreation(*db_);
    }
    ~BenchDatabase() {
        db_.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            g_remove((folder_ + "/kestrova_db.sqlite" + suffix).c_str());
        }
        g_rmdir(folder_.c_str());
    }
    AppDatabase& db() { return *db_; }

    // Inserts kNotes notes in one transaction; every insert runs the index trigger.
    void fill() {
        runUntilComplete(db_->transaction([](Session& s) {
            TextSource text;
            for (int i = 0; i < kNotes; ++i) {
                const std::string body = text.words(text.between(20, 80));
                s.runInsert(
                    "INSERT INTO thoughts (body, body_plaintext, title, preview) "
                    "VALUES (?, ?, ?, ?)",
                    {body, body, text.words(text.between(2, 6)), body.substr(0, 120)});
            }
        }));
    }

  private:
    std::string folder_;
    std::unique_ptr<AppDatabase> db_;
};

void BM_InsertNotesThroughFtsTriggers(benchmark::State& state) {
    std::unique_ptr<BenchDatabase> bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench = std::make_unique<BenchDatabase>();
        runUntilComplete(bench->db().run([](Session&) {}));  // opens and creates the schema
        state.ResumeTiming();
        bench->fill();
    }
    state.SetItemsProcessed(state.iterations() * kNotes);
    // How many notes the index holds afterwards: shows whether the triggers ran.
    state.counters["indexed"] =
        static_cast<double>(runUntilComplete(bench->db().run([](Session& s) {
            return std::get<std::int64_t>(
                s.select("SELECT count(*) FROM thoughts_fts_docsize").at(0).value(0));
        })));
}
// The inserts run on the database's worker while the main thread waits, so only wall time
// means anything here.
BENCHMARK(BM_InsertNotesThroughFtsTriggers)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

BenchDatabase& filledDatabase() {
    static const std::unique_ptr<BenchDatabase> bench = [] {
        auto b = std::make_unique<BenchDatabase>();
        b->fill();
        return b;
    }();
    return *bench;
}

// The searches: a very common term, a mid-frequency one, a rare one, two terms together and a
// prefix, each ranked by bm25 and cut to the best 20 as a results list would be.
const std::vector<std::string>& queries() {
    static const std::vector<std::string> list = {word(0), word(50), word(1500),
                                                  word(3) + " " + word(40), word(7) + "*"};
    return list;
}

void BM_Bm25Search(benchmark::State& state) {
    AppDatabase& db = filledDatabase().db();
    const std::string query = queries().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(query);
    std::int64_t hits = 0;
    // The loop runs on the database's worker, so the figure is the search itself, without the
    // hand-over to and from the main loop.
    runUntilComplete(db.run([&state, &query, &hits](Session& s) {
        for (auto _ : state) {
            const auto rows = s.select(
                "SELECT rowid, bm25(thoughts_fts) AS score FROM thoughts_fts "
                "WHERE thoughts_fts MATCH ? ORDER BY score LIMIT 20",
                {query});
            hits = static_cast<std::int64_t>(rows.size());
            benchmark::DoNotOptimize(rows.data());
        }
    }));
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_Bm25Search)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
