// One editor save of a 2 KB and of a 200 KB note on a database of 10k notes, beside a bare
// UPDATE of the same row through the same full-text triggers. Three figures per size:
// - BareUpdate: the UPDATE alone, the row's length unchanged (SQLite's in-place overwrite);
// - BareUpdateGrowing: the UPDATE alone with the row one character longer each time (the floor
//   for a save after a keystroke);
// - RepositorySave: ThoughtsRepository::updateThought with the draft settled in its transaction
//   (what the editor's save waits for);
// - EditorSave: a keystroke, then the editor state's save (snapshot of the three body forms on
//   the main thread plus the repository save);
// - FormsAfterOneEdit: the editor's conversion alone, one paragraph changed.
// The ratios to the bare rows are the figures docs/benchmarks.md records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

#include "bench_editor_stores.h"
#include "core/async/run_until_complete.h"
#include "db/creation/schema_creation.h"
#include "document/block_forms_cache.h"
#include "document/conversions.h"
#include "features/thought_editor/state/thought_editor_state.h"

namespace {

using namespace kestrova;
using namespace kestrova::thought_editor;

constexpr int kNotes = 10'000;

std::string paragraphText(std::mt19937& rng, std::size_t bytes) {
    static const char* const words[] = {"river", "note",  "garden", "stone",  "light",  "paper",
                                        "cloud", "field", "market", "window", "silver", "morning"};
    std::string out;
    while (out.size() < bytes) {
        out += words[rng() % 12];
        out += (rng() % 12 == 0) ? "\n\n" : " ";
    }
    return out;
}

struct World : bench::EditorBenchStores {
    std::int64_t small = 0;
    std::int64_t large = 0;

    World() : EditorBenchStores("save") {
        std::mt19937 rng(7);
        std::vector<std::string> bodies;
        for (int i = 0; i < kNotes; ++i) {
            bodies.push_back(paragraphText(rng, 600));
        }
        runUntilComplete(database->transaction([&bodies](db::Session& s) {
            for (std::size_t i = 0; i < bodies.size(); ++i) {
                const std::string title = "Note " + std::to_string(i);
                s.runUpdate(
                    "INSERT INTO thoughts (title, preview, body, body_plaintext, sync_id) "
                    "VALUES (?, ?, ?, ?, ?)",
                    {title, title, bodies[i], bodies[i], "sync-" + std::to_string(i)});
            }
        }));
        small = runUntilComplete(thoughts->create("Small\n" + paragraphText(rng, 2'000)));
        large = runUntilComplete(thoughts->create("Large\n" + paragraphText(rng, 200'000)));
    }
    std::int64_t note(std::int64_t kb) const { return kb <= 2 ? small : large; }
};

World& world() {
    static World w;
    return w;
}

void p95(benchmark::internal::Benchmark* b) {
    b->Arg(2)->Arg(200)->Repetitions(12)->ReportAggregatesOnly(true)->UseRealTime()->Unit(
        benchmark::kMicrosecond);
    b->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    b->ComputeStatistics("p95", [](const std::vector<double>& v) {
        std::vector<double> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(0.95 * static_cast<double>(sorted.size() - 1))];
    });
}

void BM_BareUpdate(benchmark::State& st) {
    World& w = world();
    db::Thought row = *runUntilComplete(w.thoughts->getThoughtById(w.note(st.range(0))));
    int n = 0;
    for (auto _ : st) {
        const std::string body = row.body + (++n % 2 ? "x" : "y");
        runUntilComplete(w.database->customUpdate(
            "UPDATE thoughts SET title = ?, preview = ?, body = ?, body_json = ?, "
            "body_plaintext = ?, body_format = 'superdoc', updated_at = ?, version = version + 1 "
            "WHERE id = ?",
            {*row.title, *row.title, body, *row.bodyJson, body,
             DateTime::now().epochMicros / 1'000'000, row.id},
            {{"thoughts"}}));
    }
}
BENCHMARK(BM_BareUpdate)->Apply(p95);

// The same UPDATE with the text one character longer each time, as typing makes it. A row whose
// length stays the same is overwritten in place, page by page where the bytes differ, so the
// row above writes a few pages; a longer row is written anew with every overflow page of its
// three long texts (and, with secure delete, the freed pages zeroed), as every editor save is.
void BM_BareUpdateGrowing(benchmark::State& st) {
    World& w = world();
    db::Thought row = *runUntilComplete(w.thoughts->getThoughtById(w.note(st.range(0))));
    std::string body = row.body;
    std::string json = *row.bodyJson;
    for (auto _ : st) {
        body += 'z';
        json.insert(json.rfind("\\n\""), "z");  // the last line's text, as the editor writes it
        runUntilComplete(w.database->customUpdate(
            "UPDATE thoughts SET title = ?, preview = ?, body = ?, body_json = ?, "
            "body_plaintext = ?, body_format = 'superdoc', updated_at = ?, version = version + 1 "
            "WHERE id = ?",
            {*row.title, *row.title, body, json, body, DateTime::now().epochMicros / 1'000'000,
             row.id},
            {{"thoughts"}}));
    }
}
BENCHMARK(BM_BareUpdateGrowing)->Apply(p95);

void BM_RepositorySave(benchmark::State& st) {
    World& w = world();
    db::Thought row = *runUntilComplete(w.thoughts->getThoughtById(w.note(st.range(0))));
    const std::string base = row.body;
    int n = 0;
    for (auto _ : st) {
        row.body = base + (++n % 2 ? "x" : "y");
        row.bodyPlaintext = row.body;
        runUntilComplete(w.thoughts->updateThought(row, w.drafts->markThoughtCommittedStep()));
    }
}
BENCHMARK(BM_RepositorySave)->Apply(p95);

void BM_EditorSave(benchmark::State& st) {
    World& w = world();
    ThoughtEditorServices services;
    services.database = w.database.get();
    services.thoughts = w.thoughts.get();
    services.drafts = w.drafts.get();
    services.history = w.history.get();
    services.pendingWrites = w.pending.get();
    ThoughtEditorState state(w.note(st.range(0)), services);
    state.init();
    while (state.isLoading()) {
        runUntilComplete(w.database->run([](db::Session&) {}));
        pumpMainLoop();
    }
    for (auto _ : st) {
        const auto& doc = state.document();
        const BlockPtr last = doc.at(doc.size() - 1);
        auto typing = std::make_shared<InsertTextRequest>();
        typing->position = {last->id, last->text.length()};
        typing->text = "z";
        state.editor().execute(typing);
        runUntilComplete(state.saveImmediately());
    }
    state.dispose();
    runUntilComplete(w.pending->waitFor(w.note(st.range(0))));
}
BENCHMARK(BM_EditorSave)->Apply(p95);

// The editor's part of a save alone: the three forms of the note with one paragraph in its middle
// replaced, from the pieces kept for the rest (the conversion a save runs on the pool).
void BM_FormsAfterOneEdit(benchmark::State& st) {
    World& w = world();
    const db::Thought row = *runUntilComplete(w.thoughts->getThoughtById(w.note(st.range(0))));
    std::vector<BlockPtr> blocks = markdownToDocument(row.body).blocks();
    BlockFormsCache cache;
    cache.convert(Document(blocks));
    const std::size_t middle = blocks.size() / 2;
    for (auto _ : st) {
        blocks[middle] = withText(*blocks[middle], blocks[middle]->text);
        benchmark::DoNotOptimize(cache.convert(Document(blocks)));
    }
}
BENCHMARK(BM_FormsAfterOneEdit)->Apply(p95);

}  // namespace
