// Component guards for the retrieval chunker and the index writes: one Markdown paragraph of
// single-newline lines (a pasted log) of 0.5, 2 and 20 MB.
// - BM_ChunkLongParagraph cuts it into chunks, beside one bare pass of the token estimate over
//   the same text. The chunker must grow with the text, not with its square: `ratio` (chunker
//   time over the bare pass) stays about the same at every size.
// - BM_IndexLongNote writes it into the index through the repository (on a database file) while
//   a probe reads from the same database back to back, as a note being opened would:
//   `longest_read_wait_ms` is the longest the database worker kept such a read waiting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <glib.h>
#include <glib/gstdio.h>

#include "core/async/completer.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "features/ai/retrieval/chunking/ai_chunker.h"
#include "features/ai/retrieval/chunking/structured_document.h"
#include "features/ai/retrieval/services/ai_retrieval_index_repository.h"

namespace {

using namespace kestrova;
using namespace kestrova::retrieval;
using Clock = std::chrono::steady_clock;

std::string logParagraph(std::size_t bytes) {
    std::string out;
    out.reserve(bytes + 128);
    for (int i = 0; out.size() < bytes; ++i) {
        out += "2026-12-30 01:32:" + std::to_string(i % 60) + " worker-" + std::to_string(i % 16) +
               " INFO request " + std::to_string(i) + " served in " + std::to_string(i * 7 % 900) +
               " ms from cache\n";
    }
    return out;
}

void BM_ChunkLongParagraph(benchmark::State& state) {
    const std::string text = logParagraph(static_cast<std::size_t>(state.range(0)) * 1024);
    double chunkSeconds = 0;
    double bareSeconds = 0;
    std::size_t chunks = 0;
    for (auto _ : state) {
        const auto started = Clock::now();
        const auto document = StructuredDocument::fromMarkdown(text);
        const auto cut = AiChunker().chunk(document);
        const auto chunked = Clock::now();
        benchmark::DoNotOptimize(EstimatedTokenBudget::estimate(text));
        const auto bare = Clock::now();
        chunks = cut.size();
        chunkSeconds += std::chrono::duration<double>(chunked - started).count();
        bareSeconds += std::chrono::duration<double>(bare - chunked).count();
        state.SetIterationTime(std::chrono::duration<double>(chunked - started).count());
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["chunk_ms"] = chunkSeconds / n * 1e3;
    state.counters["bare_ms"] = bareSeconds / n * 1e3;
    state.counters["ratio"] = chunkSeconds / bareSeconds;
    state.counters["chunks"] = static_cast<double>(chunks);
    state.counters["MB_per_s"] = static_cast<double>(text.size()) / 1e6 / (chunkSeconds / n);
}
BENCHMARK(BM_ChunkLongParagraph)
    ->Arg(512)
    ->Arg(2048)
    ->Arg(20480)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseManualTime();

Task<void> indexThenSignal(std::shared_ptr<AiRetrievalIndexRepository> repo,
                           AiRetrievalSourceSnapshot snapshot, Completer<int> indexed) {
    auto writing = repo->upsertSnapshot(std::move(snapshot));
    indexed.complete(co_await std::move(writing));
}

struct IndexRun {
    double seconds = 0;
    double longestWait = 0;
    int reads = 0;
};

Task<IndexRun> indexWhileReading(std::shared_ptr<AiRetrievalIndexRepository> repo,
                                 db::AppDatabase* db, AiRetrievalSourceSnapshot snapshot) {
    IndexRun run;
    Completer<int> indexed;
    const auto started = Clock::now();
    spawn(indexThenSignal(repo, std::move(snapshot), indexed));
    while (!indexed.isCompleted()) {
        const auto asked = Clock::now();
        auto reading = db->customSelect("SELECT COUNT(*) AS n FROM thoughts");
        co_await std::move(reading);
        run.longestWait =
            std::max(run.longestWait, std::chrono::duration<double>(Clock::now() - asked).count());
        ++run.reads;
    }
    co_await indexed.future();
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    co_return run;
}

void BM_IndexLongNote(benchmark::State& state) {
    const std::string text = logParagraph(static_cast<std::size_t>(state.range(0)) * 1024);
    double longest = 0;
    double total = 0;
    int reads = 0;
    int round = 0;
    for (auto _ : state) {
        char* dir = g_dir_make_tmp("kestrova-bench-index-XXXXXX", nullptr);
        {
            db::AppDatabase db(std::string(dir) + "/index.sqlite");
            db::installSchemaCreation(db);
            auto repo = std::make_shared<AiRetrievalIndexRepository>(db, true);
            AiRetrievalSourceSnapshot snapshot;
            snapshot.entryKey = "thought:1";
            snapshot.sourceEntityId = "1";
            snapshot.title = "Server log";
            snapshot.content = text + std::to_string(round++);
            snapshot.sourceUpdatedAt = DateTime::fromSeconds(1000, true);
            snapshot.sourceFormat = AiRetrievalSourceFormat::markdown;
            runUntilComplete(db.customSelect("SELECT 1"));  // opened before the clock starts
            const IndexRun run = runUntilComplete(indexWhileReading(repo, &db, snapshot));
            longest = std::max(longest, run.longestWait);
            total += run.seconds;
            reads += run.reads;
            state.SetIterationTime(run.seconds);
        }
        g_unlink((std::string(dir) + "/index.sqlite").c_str());
        g_unlink((std::string(dir) + "/index.sqlite-wal").c_str());
        g_unlink((std::string(dir) + "/index.sqlite-shm").c_str());
        g_rmdir(dir);
        g_free(dir);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["index_ms"] = total / n * 1e3;
    state.counters["longest_read_wait_ms"] = longest * 1e3;
    state.counters["reads"] = reads / n;
}
BENCHMARK(BM_IndexLongNote)
    ->Arg(512)
    ->Arg(2048)
    ->Arg(20480)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseManualTime();

}  // namespace
