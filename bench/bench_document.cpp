// Markdown and body JSON of a 20 000-line note to and from the editor document: what opening,
// saving and pasting a long note cost.
#include <benchmark/benchmark.h>

#include <string>

#include "document/body_json.h"
#include "document/conversions.h"

namespace {

using namespace kestrova::thought_editor;

// 20 000 lines mixing every common block and inline form.
const std::string& longNote() {
    // Built on the first call and kept for the life of the process. Every benchmark here calls
    // longNote() before its timed loop, so building the text is never measured and all of them
    // work on the same note.
    static const std::string note = [] {
        std::string s;
        for (int i = 0; i < 20000; ++i) {
            // Ten forms in rotation, so each occurs 2000 times.
            switch (i % 10) {
                case 0:
                    s += "## Section " + std::to_string(i) + "\n";
                    break;
                case 1:
                    // The exponent cycles through 0 to 6: i = 11 gives a link ending in 11 and
                    // $x^4$.
                    s += "Some **bold** and *italic* text with a [link](https://example.com/" +
                         std::to_string(i) + ") and $x^" + std::to_string(i % 7) + "$.\n";
                    break;
                case 2:
                    s += "- [ ] task number " + std::to_string(i) + "\n";
                    break;
                case 3:
                    s += "  - [x] nested done task with `code`\n";
                    break;
                case 4:
                    s += "- [-] cancelled task\n";
                    break;
                case 5:
                    s += "\n";
                    break;
                case 6:
                    s += "  * bullet with [[Linked Note|" + std::to_string(i) + "]]\n";
                    break;
                case 7:
                    // The escapes are the UTF-8 bytes of U+00AC. A hex escape takes every hex
                    // digit that follows, so text starting with a to f right after \xAC would need
                    // a split literal.
                    s += "  1. ordered item ~struck~ \xC2\xACunder\xC2\xAC\n";
                    break;
                case 8:
                    s += "> quoted line " + std::to_string(i) + "\n";
                    break;
                default:
                    // Ends in two newlines, so ten rounds give eleven line ends and the whole note
                    // 22 000.
                    s += "Plain paragraph text that goes on for a while, as notes do.\n\n";
            }
        }
        return s;
    }();
    return note;
}

void BM_MarkdownToDocument(benchmark::State& state) {
    const std::string& md = longNote();
    for (auto _ : state) {
        benchmark::DoNotOptimize(markdownToDocument(md));
    }
    // Adds throughput in Markdown bytes per second, counted on the input.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * md.size()));
}
BENCHMARK(BM_MarkdownToDocument)->Unit(benchmark::kMillisecond);

void BM_DocumentToMarkdown(benchmark::State& state) {
    // Parsed once outside the loop, so only writing is timed.
    const Document doc = markdownToDocument(longNote());
    for (auto _ : state) {
        benchmark::DoNotOptimize(documentToMarkdown(doc));
    }
}
BENCHMARK(BM_DocumentToMarkdown)->Unit(benchmark::kMillisecond);

void BM_DocumentToJson(benchmark::State& state) {
    const Document doc = markdownToDocument(longNote());
    for (auto _ : state) {
        benchmark::DoNotOptimize(documentToJson(doc));
    }
}
BENCHMARK(BM_DocumentToJson)->Unit(benchmark::kMillisecond);

void BM_DocumentFromJson(benchmark::State& state) {
    // The input is the writer's own output, so a change to documentToJson also changes what this
    // measures.
    const std::string json = documentToJson(markdownToDocument(longNote()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(documentFromJson(json));
    }
}
BENCHMARK(BM_DocumentFromJson)->Unit(benchmark::kMillisecond);

void BM_DocumentToPlaintext(benchmark::State& state) {
    // Starts from the same parsed note as the Markdown and JSON writers, so the three times
    // compare directly.
    const Document doc = markdownToDocument(longNote());
    for (auto _ : state) {
        benchmark::DoNotOptimize(documentToPlaintext(doc));
    }
}
BENCHMARK(BM_DocumentToPlaintext)->Unit(benchmark::kMillisecond);

}  // namespace
