// Text helpers over a 100 KB note: UTF-16 lengths, offset mapping and slicing (run on every
// edit for stored offsets), and regular expressions over the whole body.
#include <benchmark/benchmark.h>

#include <string>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/utf.h"

namespace {

using namespace kestrova::text;

// Mostly ASCII prose with accented letters, emoji and checklist lines, about 100 KB.
const std::string& note() {
    // Built on the first call and returned by reference, so later calls in a loop copy nothing.
    static const std::string text = [] {
        // Byte and UTF-16 offsets drift apart here: the emoji is 4 bytes but 2 units, é and ü are
        // 2 bytes and 1 unit, € is 3 bytes and 1 unit.
        const std::string paragraph =
            "Meeting notes \xF0\x9F\x93\x9D caf\xC3\xA9 with J\xC3\xBCrgen about the "
            "\"quarterly\" plan, see kestrova://thought/abc-123 and [[Roadmap|road map]].\n"
            "- [ ] call the bank \xE2\x82\xAC 1,250.00\n- [x] send the draft\n\n";
        std::string out;
        // Whole paragraphs only, so no multi-byte character is cut; the text ends less than one
        // paragraph past 102,400 bytes.
        while (out.size() < std::size_t{100} * 1024) {
            out += paragraph;
        }
        return out;
    }();
    return text;
}

void BM_Utf16Length(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(utf16Length(note()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * note().size()));
}
BENCHMARK(BM_Utf16Length);

void BM_Utf16SubstringMiddle(benchmark::State& state) {
    // Taken before the loop to stay out of the timing; the slice bounds are UTF-16 units, so
    // note().size() would not do.
    const std::size_t length = utf16Length(note());
    for (auto _ : state) {
        benchmark::DoNotOptimize(utf16Substring(note(), length / 2, length / 2 + 160));
    }
}
BENCHMARK(BM_Utf16SubstringMiddle);

void BM_Utf16OffsetToByteOffset(benchmark::State& state) {
    const std::size_t length = utf16Length(note());
    for (auto _ : state) {
        // The last unit is the closing newline, so the result is note().size() - 1.
        benchmark::DoNotOptimize(utf16ToUtf8Offset(note(), length - 1));
    }
}
BENCHMARK(BM_Utf16OffsetToByteOffset);

void BM_RegexFindAllLinks(benchmark::State& state) {
    // Compiled once, outside the timing. Each paragraph matches twice: group 1 takes "abc-123",
    // group 2 "road map"; the "[ ]" boxes lack the second bracket.
    const Regex link(R"re(kestrova:\/\/thought\/([^\s)\]"\\]+)|\[\[[^\[\]]*?\|([^\[\]]+?)\]\])re",
                     {.syntax = RegexSyntax::EcmaScript});
    for (auto _ : state) {
        benchmark::DoNotOptimize(link.findAll(note()).size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * note().size()));
}
BENCHMARK(BM_RegexFindAllLinks);

void BM_RegexCollapseWhitespace(benchmark::State& state) {
    // Single spaces match too, so every word gap is a replacement; "draft\n\nMeeting" becomes
    // "draft Meeting".
    const Regex space(R"(\s+)", {.syntax = RegexSyntax::EcmaScript});
    for (auto _ : state) {
        benchmark::DoNotOptimize(space.replaceAll(note(), " "));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * note().size()));
}
BENCHMARK(BM_RegexCollapseWhitespace);

void BM_ContainsIgnoreCase(benchmark::State& state) {
    for (auto _ : state) {
        // Agrees with every paragraph, Ü against ü, up to "about the ", then fails at the quote
        // mark, so the search runs through the whole note.
        benchmark::DoNotOptimize(containsIgnoreCase(note(), "J\xC3\x9CRGEN ABOUT THE MISSING"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * note().size()));
}
BENCHMARK(BM_ContainsIgnoreCase);

}  // namespace
