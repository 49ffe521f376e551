// The LiteRT-LM stream filters: the JSON tool-call guard, the continuation stitcher, the
// continuation policy, segment metrics and the history that fits a window.
#include <gtest/gtest.h>

#include "features/ai/runtime/litert/gemma_local_ai_service.h"
#include "features/ai/runtime/litert/gemma_stream_guards.h"
#include "features/ai/runtime/litert/gemma_tool_loop_driver.h"

namespace kestrova::ai {
namespace {

// The filters return lists of pieces; joining them keeps the checks independent of where the text
// was split.
std::string joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& piece : pieces) {
        out += piece;
    }
    return out;
}

// The guard holds text while it may still be a JSON tool call. `add` returns what is released at
// once, and `finish` gives the parsed calls plus the text left over.
TEST(GemmaToolCallGuard, JsonCallsBecomeCallsAndProseIsReleased) {
    GemmaToolCallStreamGuard guard;
    EXPECT_TRUE(guard.add("  {\"tool_").empty());
    EXPECT_TRUE(guard.add("calls\": [{\"function\": {\"name\": \" lookup \", ").empty());
    EXPECT_TRUE(guard.add("\"arguments\": \"{\\\"query\\\": \\\"cats\\\"}\"}}]}\n Done.").empty());
    const auto result = guard.finish(false);
    ASSERT_EQ(result.calls.size(), 1u);
    EXPECT_EQ(result.calls[0].name, "lookup");
    // The arguments arrive as a string that itself holds JSON, so they are parsed a second time
    // into an object; the name loses its outer blanks.
    EXPECT_EQ(result.calls[0].arguments, nlohmann::ordered_json({{"query", "cats"}}));
    EXPECT_EQ(result.text, "Done.");

    GemmaToolCallStreamGuard prose;
    EXPECT_TRUE(prose.add("{").empty());
    // A lone brace could begin a call. The words after it rule that out, so both pieces come out
    // together and later ones pass straight through.
    EXPECT_EQ(joined(prose.add(" hello there")), "{ hello there");
    EXPECT_EQ(joined(prose.add(" more")), " more");
    EXPECT_TRUE(prose.finish(false).text.empty());

    // An assistant object without calls is held up to 256 characters, whitespace removed.
    GemmaToolCallStreamGuard assistant;
    const std::string head = "{\"role\": \"assistant\", \"content\": \"";
    EXPECT_TRUE(assistant.add(head).empty());
    // Without whitespace the head is 31 characters, so 225 letters bring the count to exactly 256,
    // still held although the raw text has 259. The next character releases everything with its
    // original spacing.
    std::string body(256 - std::string("{\"role\":\"assistant\",\"content\":\"").size(), 'a');
    EXPECT_TRUE(assistant.add(body).empty());
    EXPECT_EQ(joined(assistant.add("b")), head + body + "b");

    // Native calls drop a held tool-call text that does not parse.
    GemmaToolCallStreamGuard broken;
    (void)broken.add("{\"tool_calls\": [");
    EXPECT_EQ(broken.finish(true).text, "");
}

// Key order makes no difference between two calls, while the order inside an array does.
TEST(GemmaToolCallGuard, CallsCompareDeeply) {
    const AiFunctionCall a{"lookup", {{"q", "x"}, {"n", {1, 2}}}, std::nullopt};
    const AiFunctionCall reordered{"lookup", {{"n", {1, 2}}, {"q", "x"}}, std::nullopt};
    const AiFunctionCall other{"lookup", {{"q", "x"}, {"n", {2, 1}}}, std::nullopt};
    EXPECT_TRUE(sameCall(a, reordered));
    EXPECT_FALSE(sameCall(a, other));
}

// A continuation may begin by repeating the end of the earlier reply. The stitcher holds its start
// until it can look for that overlap, cuts it once, then lets the rest through.
TEST(GemmaStitcher, OverlapsAreRemovedOnce) {
    const std::string base = "Intro line. The quick brown fox jumps over the lazy dog";
    const std::string tail = base.substr(base.size() - 40);
    GemmaContinuationStreamStitcher repeat(base);
    EXPECT_TRUE(repeat.add(tail + " and runs.").empty());  // under 256: held
    EXPECT_EQ(joined(repeat.finish()), " and runs.");

    GemmaContinuationStreamStitcher seven(base);
    (void)seven.add("azy dog, again.");  // "azy dog" is 7 characters: kept
    EXPECT_EQ(joined(seven.finish()), "azy dog, again.");

    GemmaContinuationStreamStitcher lines("First line\n");
    EXPECT_EQ(joined(lines.finish()), "");
    // A newline doubled at the seam is dropped although it is far shorter than the seven
    // characters kept above.
    GemmaContinuationStreamStitcher newline("First line\n");
    (void)newline.add("\nSecond");
    EXPECT_EQ(joined(newline.finish()), "Second");

    GemmaContinuationStreamStitcher longOne(base);
    // 340 characters are past the holding limit, so the overlap is settled inside `add` without
    // waiting for `finish`.
    const std::string text = tail + std::string(300, 'x');
    EXPECT_EQ(joined(longOne.add(text)), std::string(300, 'x'));
    EXPECT_EQ(joined(longOne.add("!")), "!");  // resolved: passes through
}

TEST(GemmaContinuationPolicy, CutRepliesAskForMore) {
    const std::string longCode = "```cpp\n" + std::string(3200, 'a');
    const struct {
        std::string text;
        // Token counts after and before the segment: 1000 - 10 = 990 against a limit of 1000
        // already counts as hitting it, which outweighs the closing full stop.
        std::int64_t after, before;
        bool expected;
    } cases[] = {
        {longCode, 0, 0, true},                          // open code block, long enough
        {std::string(3200, 'a') + ".", 0, 0, false},     // ends a sentence
        {std::string(3200, 'a') + ".", 1000, 10, true},  // the token limit was hit
        {"```short", 0, 0, false},                       // too short to be cut
        {"<div><p>" + std::string(3200, 'a'), 0, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GemmaGenerationContinuationPolicy::decide(c.text, c.after, c.before, 1000)
                      .needsContinuation,
                  c.expected)
            << c.text.substr(0, 12);
    }
    // Trailing blanks are ignored and an ellipsis counts as an ending; missing end punctuation or
    // an open brace suggests a cut.
    EXPECT_FALSE(looksTruncated("Done. "));
    EXPECT_FALSE(looksTruncated("Wait…"));
    EXPECT_TRUE(looksTruncated("and then"));
    EXPECT_TRUE(looksTruncated("{ \"a\": 1"));
}

// Counts are differences between the snapshots: 180 - 100 = 80 read, 90 - 50 = 40 generated. At 20
// tokens per second those 40 take 2000 ms, and the remaining 1000 of the 3000 ms go to reading.
TEST(GemmaMetrics, FromTwoSnapshots) {
    const auto m =
        liteRtSegmentMetrics({100, 50, std::nullopt, std::nullopt}, {180, 90, 120.0, 20.0}, 3000);
    EXPECT_EQ(m.readTokens, 80);
    EXPECT_EQ(m.generatedTokens, 40);
    EXPECT_EQ(m.generationDurationMs, 2000);
    EXPECT_EQ(m.readDurationMs, 1000);
    // An empty first snapshot counts as zero. With nothing generated and no speed given, the whole
    // 800 ms is reading time, whatever the reading speed says.
    const auto fresh = liteRtSegmentMetrics({}, {30, 0, 500.0, std::nullopt}, 800);
    EXPECT_EQ(fresh.readTokens, 30);
    EXPECT_EQ(fresh.generationDurationMs, 0);
    EXPECT_EQ(fresh.readDurationMs, 800);
}

TEST(GemmaCompaction, SummaryNamesTheWorkAndKeepsResults) {
    EXPECT_EQ(gemmaCompactionSummary({}, {}), "");
    // The first list holds results kept in full and the second those reduced to a line, yet the
    // summary prints the numbered lines first and the full results last.
    const auto summary = gemmaCompactionSummary(
        {{-1, {"lookup", {{"query", "cats"}}, std::nullopt}, Json{{"ok", true}}, 0}},
        {{"lookup", Json{{"query", "cats"}}, "found 3 notes"}});
    EXPECT_EQ(summary,
              "Tool work already done for this request:\n1. lookup {\"query\":\"cats\"}: found 3 "
              "notes\n\nEarlier results were removed to save space; each call above keeps one "
              "line. The results below are kept in full. Call a tool again only when you need "
              "something that is not here.\n\nlookup {\"query\":\"cats\"} result:\n{\"ok\":true}");
}

}  // namespace
}  // namespace kestrova::ai
