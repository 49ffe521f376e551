// Component guard for the retrieval chunker: one Markdown paragraph of single-newline lines (a
// pasted log) of 0.5, 2 and 20 MB cut into chunks, beside one bare pass of the token estimate
// over the same text. The chunker must grow with the text, not with its square: `ratio` (chunker
// time over the bare pass) stays about the same at every size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "features/ai/retrieval/chunking/ai_chunker.h"
#include "features/ai/retrieval/chunking/structured_document.h"

namespace {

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

}  // namespace
