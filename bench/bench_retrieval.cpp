// Note search over 100k synthetic notes: the keyword stage against the bare FTS5 query with the
// same match string, and the hybrid search over 200k stored 768-D chunk vectors against the bare
// FTS5 query plus a bare dot-product scan of the same vectors in memory. Each side runs the same
// queries in turn; the p95 of each and their ratio are reported as counters. Also the search
// sheet's keystroke-to-results time over the same notes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
#include "features/ai/retrieval/services/ai_hybrid_retrieval_service.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"
#include "features/ai/retrieval/services/keyword_query.h"
#include "features/search/sheets/services/hybrid_search_controller.h"
#include "notes/repositories/thoughts_repository.h"

namespace {

using namespace kestrova;
using namespace kestrova::retrieval;
using Clock = std::chrono::steady_clock;

constexpr int kNotes = 100'000;
constexpr int kChunksPerNote = 2;
constexpr int kDimension = 768;

// Spells rank + 17 in base 16, lowest digit first, with one syllable per digit. Rank 0 gives 17,
// digits 1 and 1, "lolo"; rank 50 gives 67, digits 3 and 4, "neru". The 17 keeps every word at two
// syllables or more. Since each syllable has two letters, different ranks never share a word, so a
// query can name a word of known frequency by its rank.
std::string word(int rank) {
    static const char* const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "to", "vi",
                                            "ze", "bo", "da", "fe", "gu", "hi", "jo", "pe"};
    std::string w;
    for (int r = rank + 17; r > 0; r /= 16) {
        w += syllables[r % 16];
    }
    return w;
}

// Source of random text and numbers. The fixed seed repeats the same data from run to run with the
// same standard library, but all methods draw from one generator, so adding or reordering calls
// changes everything generated after them.
class Text {
  public:
    Text() : rng_(42) {
        std::vector<double> weights;
        for (int i = 1; i <= 2000; ++i) {
            // Zipf-like weights: rank 0 is drawn twice as often as rank 1 and about 1,500 times as
            // often as rank 1499. Over 2,000 words rank 0 takes roughly 12% of all draws, so
            // queries can hit both very common and rare words.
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
    // Both ends are included, so between(20, 80) can return 80.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    float unit() { return std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng_); }

  private:
    std::mt19937 rng_;
    std::discrete_distribution<int> pick_;
};

// Owns the temporary folder, the database file in it and, once asked for, the in-memory copy of
// the vectors. The constructor fills only the notes; vectors wait for addVectors.
class Fixture {
  public:
    Fixture() {
        // GLib replaces the X's with a unique suffix and hands over the string, so it is copied
        // and then freed here.
        gchar* made = g_dir_make_tmp("kestrova-bench-XXXXXX", nullptr);
        folder_ = made;
        g_free(made);
        db_ = std::make_unique<db::AppDatabase>(folder_ + "/kestrova_db.sqlite");
        db::installSchemaCreation(*db_);
        // One transaction for all the inserts, so SQLite commits once and not 100,000 times.
        runUntilComplete(db_->transaction([](db::Session& s) {
            Text text;
            for (int i = 0; i < kNotes; ++i) {
                const std::string body = text.words(text.between(20, 80));
                // The preview is the first 120 characters. A body of 20 short words can be just 99
                // characters long, and substr then yields all of it. Creation times are one second
                // apart, so no two notes tie.
                s.runInsert(
                    "INSERT INTO thoughts (body, body_plaintext, title, preview, created_at, "
                    "updated_at) VALUES (?, ?, ?, ?, ?, ?)",
                    {body, body, text.words(text.between(2, 6)), body.substr(0, 120),
                     std::int64_t{1'600'000'000 + i}, std::int64_t{1'600'000'000 + i}});
            }
        }));
        repository_ = std::make_shared<AiRetrievalIndexRepository>(*db_, false);
    }
    // The members are reset by hand because the files are deleted in this body, before automatic
    // member destruction would close the database. The repository goes before the database it was
    // built on, and the -wal and -shm companions must go too, as g_rmdir removes only an empty
    // folder.
    ~Fixture() {
        service_.reset();
        repository_.reset();
        db_.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            g_remove((folder_ + "/kestrova_db.sqlite" + suffix).c_str());
        }
        g_rmdir(folder_.c_str());
    }

    // 200k chunk vectors of the current space, two per note, kept in memory for the bare scan.
    void addVectors() {
        // The fixture is shared, so a repeated call must not insert the same rows again.
        if (!vectors_.empty()) {
            return;
        }
        Text text;
        vectors_.resize(static_cast<std::size_t>(kNotes) * kChunksPerNote * kDimension);
        for (auto& v : vectors_) {
            // Values spread evenly over ±0.05 give a 768-D vector a length of about 0.8 (the
            // square root of 768 × 0.05² / 3), so the vectors are near unit length but not
            // normalised.
            v = text.unit() * 0.05f;
        }
        const std::vector<float>* all = &vectors_;
        runUntilComplete(db_->transaction([all](db::Session& s) {
            const auto& space = currentEmbeddingSpace();
            for (int i = 0; i < kNotes; ++i) {
                // Counts on the notes having received ids from 1 in insertion order. Note 1
                // becomes "thought:1" with chunks "thought:1#0" and "thought:1#1"; each entry is
                // written before its chunks, and each chunk before its embedding.
                const std::string key = "thought:" + std::to_string(i + 1);
                s.runInsert(
                    "INSERT INTO ai_retrieval_entries (entry_key, source_type, source_entity_id, "
                    "content, source_updated_at, created_at, updated_at) VALUES (?, 'thought', ?, "
                    "'x', ?, 0, 0)",
                    {key, std::to_string(i + 1), std::int64_t{1'600'000'000 + i}});
                for (int c = 0; c < kChunksPerNote; ++c) {
                    const std::string chunk = key + "#" + std::to_string(c);
                    s.runInsert(
                        "INSERT INTO ai_retrieval_chunks (chunk_key, entry_key, chunk_index, "
                        "chunk_text) VALUES (?, ?, ?, 'x')",
                        {chunk, key, std::int64_t{c}});
                    // Offset of this chunk in the flat array: note 1, chunk 1 starts at (1 × 2 +
                    // 1) × 768 = 2304. The stored vector is thus the same one the bare scan reads.
                    const std::size_t at =
                        (static_cast<std::size_t>(i) * kChunksPerNote + c) * kDimension;
                    std::vector<float> v(
                        all->begin() + static_cast<std::ptrdiff_t>(at),
                        all->begin() + static_cast<std::ptrdiff_t>(at + kDimension));
                    s.runInsert(
                        "INSERT INTO ai_retrieval_embeddings (chunk_key, embedding, dimension, "
                        "embedding_space_id, embedding_version, updated_at) VALUES (?, ?, ?, ?, 1, "
                        "0)",
                        {chunk, encodeVector(v), std::int64_t{kDimension}, space.id});
                }
            }
        }));
    }

    db::AppDatabase& db() { return *db_; }
    std::shared_ptr<AiRetrievalIndexRepository> repository() { return repository_; }
    const std::vector<float>& vectors() const { return vectors_; }

  private:
    std::string folder_;
    std::unique_ptr<db::AppDatabase> db_;
    std::shared_ptr<AiRetrievalIndexRepository> repository_;
    std::shared_ptr<AiHybridRetrievalService> service_;
    std::vector<float> vectors_;
};

// Built on first use and kept until the program exits. The benchmarks call it ahead of their
// timing loops, so the slow fill stays out of the samples.
Fixture& fixture() {
    static const std::unique_ptr<Fixture> shared = std::make_unique<Fixture>();
    return *shared;
}

// Single words from most common to rare, two pairs, and "zel", the start of "zelo". Every
// generated word has an even number of letters, so this three-letter fragment is never a whole
// word.
const std::vector<std::string>& queries() {
    static const std::vector<std::string> list = {word(0),
                                                  word(50),
                                                  word(1500),
                                                  word(3) + " " + word(40),
                                                  word(7) + " " + word(900),
                                                  word(7).substr(0, 3)};
    return list;
}

// Sorts its own copy and picks by truncated index: 120 samples at 95 give index 114, the 115th
// smallest. With 20 samples the index is 19, so that p95 is simply the slowest run. The clamp
// covers percent 100; at least one sample is required.
double percentile(std::vector<double> samples, std::size_t percent) {
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * percent / 100)];
}

double p95(std::vector<double> samples) {
    return percentile(std::move(samples), 95);
}

// Returns wall time in milliseconds and drops the result of the callable, so callers pass their
// results to DoNotOptimize inside it.
template <typename F>
double timed(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The bm25 weights apply to the FTS columns in order, and a better match has a lower score, so the
// ascending sort puts the best first. Building the match string is part of the measured time.
double bareFts(db::AppDatabase& db, const std::string& query, int limit) {
    return timed([&] {
        auto rows = runUntilComplete(db.customSelect(
            "SELECT rowid, bm25(thoughts_fts, 10.0, 1.0, 2.0) AS score FROM thoughts_fts WHERE "
            "thoughts_fts MATCH ? ORDER BY score LIMIT ?",
            {ftsMatchQuery(query, false), std::int64_t{limit}}));
        benchmark::DoNotOptimize(rows.data());
    });
}

// Stands in for a loaded model and answers each query with the same constant vector, so the hybrid
// timing contains no inference. The vector's length is about 0.83, close to that of the stored
// ones.
class QueryEmbedding : public AiEmbeddingService {
  public:
    std::vector<float> query = std::vector<float>(kDimension, 0.03f);
    const AiEmbeddingSpace& space() const override { return currentEmbeddingSpace(); }
    Task<AiEmbeddingSpace> resolveSpace() override { co_return currentEmbeddingSpace(); }
    bool isModelLoaded() const override { return true; }
    Task<bool> isReady() override { co_return true; }
    Task<std::vector<AiEmbeddingResult>> embedTexts(std::vector<std::string>,
                                                    AiEmbeddingTask) override {
        co_return std::vector<AiEmbeddingResult>{};
    }
    Task<std::vector<float>> embedQuery(std::string, AiEmbeddingTask) override { co_return query; }
};

void BM_KeywordSearchVsBareFts(benchmark::State& state) {
    Fixture& f = fixture();
    auto service = AiHybridRetrievalService::create(f.repository());
    std::vector<double> ours;
    std::vector<double> bare;
    std::vector<std::vector<double>> oursByQuery(queries().size());
    std::vector<std::vector<double>> bareByQuery(queries().size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < queries().size(); ++i) {
            // Both sides run back to back for each query, so a change in machine load affects them
            // alike.
            const auto& q = queries()[i];
            ours.push_back(timed([&] {
                auto hits = runUntilComplete(service->search(q, false, false, 25));
                benchmark::DoNotOptimize(hits);
            }));
            bare.push_back(bareFts(f.db(), q, 25));
            oursByQuery[i].push_back(ours.back());
            bareByQuery[i].push_back(bare.back());
        }
    }
    for (std::size_t i = 0; i < queries().size(); ++i) {
        state.counters["q" + std::to_string(i) + "_ms"] = p95(oursByQuery[i]);
        state.counters["q" + std::to_string(i) + "_bare_ms"] = p95(bareByQuery[i]);
        state.counters["q" + std::to_string(i) + "_median_ms"] = percentile(oursByQuery[i], 50);
        state.counters["q" + std::to_string(i) + "_bare_median_ms"] =
            percentile(bareByQuery[i], 50);
    }
    state.counters["keyword_p95_ms"] = p95(ours);
    state.counters["bare_fts_p95_ms"] = p95(bare);
    // A ratio of two pooled p95 values, not the p95 of per-query ratios. Each query supplies a
    // sixth of the samples, so the slowest query largely decides both; the per-query counters show
    // the rest.
    state.counters["ratio"] = p95(ours) / p95(bare);
}
// The reported iteration time covers both sides and all six queries, so the counters are the
// figures to read.
BENCHMARK(BM_KeywordSearchVsBareFts)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The search sheet: from the debounced keystroke (the controller's search) to the state that
// holds the hits, notes resolved and visible hits chosen, for each prefix of a typed word.
void BM_SheetKeystrokeToResults(benchmark::State& state) {
    Fixture& f = fixture();
    auto service = AiHybridRetrievalService::create(f.repository());
    db::AppDatabase* database = &f.db();
    auto repository = std::make_shared<notes::ThoughtsRepository>(*database);
    // The callback holds the repository by shared pointer, so it stays alive as long as the
    // controller can call it.
    auto controller = search::HybridSearchController::create(
        service,
        [repository](std::set<std::int64_t> ids, bool sensitive, bool archived, bool sources) {
            return repository->getThoughtsByIds(std::move(ids), sensitive, archived, sources);
        },
        false);
    const std::string typed = word(50) + " " + word(3);
    std::vector<double> samples;
    for (auto _ : state) {
        // Types "neru rulo" from its second character on: "ne", "ner" and so forth, eight searches
        // per iteration and 24 samples over the three iterations.
        for (std::size_t n = 2; n <= typed.size(); ++n) {
            samples.push_back(timed([&] {
                runUntilComplete(controller->search(typed.substr(0, n)));
                benchmark::DoNotOptimize(controller->state().hits.size());
            }));
        }
    }
    state.counters["median_ms"] = percentile(samples, 50);
    state.counters["p95_ms"] = p95(samples);
    repository->dispose();
}
BENCHMARK(BM_SheetKeystrokeToResults)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_HybridSearchVsBareScan(benchmark::State& state) {
    Fixture& f = fixture();
    // Adds the vectors to the shared database for good. This benchmark is registered last, so in
    // the default order the other two run without stored embeddings.
    f.addVectors();
    auto embedding = std::make_shared<QueryEmbedding>();
    auto service = AiHybridRetrievalService::create(f.repository(), embedding);
    // One search first, so the vector cache holds the candidates as it would after the first.
    (void)runUntilComplete(service->search(queries()[0], false, false, 25));
    std::vector<double> ours;
    std::vector<double> bare;
    for (auto _ : state) {
        for (const auto& q : queries()) {
            ours.push_back(timed([&] {
                auto hits = runUntilComplete(service->search(q, false, false, 25));
                benchmark::DoNotOptimize(hits);
            }));
            // The limit here is the candidate count for 25 results, not 25 itself.
            const double fts = bareFts(f.db(), q, semanticCandidateCount(25));
            const double scan = timed([&] {
                AiSemanticScanRequest request{embedding->query, {}, kDimension, kSemanticScanKeep};
                const auto& all = f.vectors();
                double best = -1;
                // Visits all 200,000 vectors on one thread and keeps only the best score, with no
                // ids, ranking or merging with the keyword hits.
                for (std::size_t i = 0; i < all.size(); i += kDimension) {
                    double dot = 0;
                    for (std::size_t j = 0; j < kDimension; ++j) {
                        dot += double(request.queryVector[j]) * double(all[i + j]);
                    }
                    best = std::max(best, dot);
                }
                benchmark::DoNotOptimize(best);
            });
            // The two bare steps are timed apart and added, as if run one after the other, while
            // the hybrid search is timed as one call.
            bare.push_back(fts + scan);
        }
    }
    state.counters["hybrid_p95_ms"] = p95(ours);
    state.counters["bare_p95_ms"] = p95(bare);
    state.counters["ratio"] = p95(ours) / p95(bare);
}
BENCHMARK(BM_HybridSearchVsBareScan)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
