// Activity lines: text helpers, labels and previews, started/finished activities, result
// messages and detail lines, runner notices with the timing trace, compaction split, work log.
#include <gtest/gtest.h>

#include "features/ai/harness/services/ai_text_format.h"
#include "features/ai/harness/services/ai_tool_activity_describer.h"

namespace kestrova::ai {
namespace {

using std::chrono::milliseconds;
using D = AiToolActivityDescriber;

// Checks the texts that describe the assistant's work, from small formatters up to complete
// activities. JSON arguments and results go in as the tools would give them; a verb, a preview, a
// message and multi-line details come out. Activity tests build a call and its outcome, then reuse
// the same objects with a few fields changed, so later checks depend on values set earlier in the
// test. The last tests cover the choice of old results to clear from the context and the log lines
// that describe calls.
Json parse(const char* text) {
    return Json::parse(text);
}

TEST(AiTextFormatTest, DurationsThousandsAndClipping) {
    // The unit is chosen before rounding, so 59600 ms reads 60 s and not 1 min. One decimal is
    // shown from 1 s up to 10 s, zero seconds are dropped after whole minutes, and there is no
    // hour unit: 3725 s reads 62 min 5 s.
    const std::vector<std::pair<std::int64_t, std::string>> durations = {
        {999, "999 ms"},
        {1000, "1.0 s"},
        {1250, "1.3 s"},
        {3400, "3.4 s"},
        {9949, "9.9 s"},
        {10000, "10 s"},
        {42000, "42 s"},
        {59600, "60 s"},
        {60000, "1 min"},
        {61000, "1 min 1 s"},
        {(62 * 60 + 5) * 1000, "62 min 5 s"}};
    for (const auto& [ms, text] : durations) {
        EXPECT_EQ(formatDuration(milliseconds(ms)), text) << ms;
    }
    EXPECT_EQ(formatThousands(-1234567), "-1,234,567");
    EXPECT_EQ(formatThousands(0), "0");
    EXPECT_EQ(formatThousands(999), "999");
    // The sign takes no part in the grouping, so no comma follows the minus.
    EXPECT_EQ(formatThousands(-1000), "-1,000");
    // The smallest 64-bit value has no positive counterpart in its own type, so its digits cannot
    // come from simply negating it.
    EXPECT_EQ(formatThousands(INT64_MIN), "-9,223,372,036,854,775,808");
    EXPECT_EQ(formatWaitShort(1200), "1.2s");
    EXPECT_EQ(formatWaitShort(42000), "42s");
    EXPECT_EQ(formatWaitShort(65000), "1m 5s");
    EXPECT_EQ(pluralize(1, "note"), "1 note");
    // Only a count of exactly 1 takes the singular.
    EXPECT_EQ(pluralize(0, "note"), "0 notes");

    EXPECT_EQ(clipText("abcdef", 6), "abcdef");
    // The limit includes the ellipsis: seven letters at a limit of 6 keep five.
    EXPECT_EQ(clipText("abcdefg", 6), "abcde…");
    // A cut inside a surrogate pair moves back to the code point before it.
    EXPECT_EQ(clipText("ab😀cd", 4), "ab…");
    // Invalid UTF-8 bytes count as one unit each and pass through unchanged, so five units at a
    // limit of 3 keep the two bytes. The literal is split because a hex escape would otherwise
    // swallow the letters abc as further digits.
    EXPECT_EQ(clipText("\xff\xfe"
                       "abc",
                       3),
              "\xff\xfe…");
    // Spaces at the ends go, but the double space inside the title stays.
    EXPECT_EQ(quoteTitle("  A  title "), "“A  title”");
}

TEST(AiToolActivityDescriberTest, PreviewsQuoteAndClipArguments) {
    const std::string sixty(60, 'q');
    EXPECT_EQ(D::lineFor("search", Json::object({{"query", sixty}})).preview, "\"" + sixty + "\"");
    // The clip limit of 60 covers the text without its quotes: 61 letters become 59 and an
    // ellipsis.
    EXPECT_EQ(D::lineFor("search", Json::object({{"query", sixty + "q"}})).preview,
              "\"" + std::string(59, 'q') + "…\"");
    struct Case {
        const char* name;
        const char* arguments;
        const char* verb;
        const char* preview;
    };
    // Missing arguments fall back to a default wording: no folder reads Home, a missing to_line
    // reads L5+, and a memory call without action or target reads +memory. An empty title is left
    // out of the edit preview. A tool without wording of its own, like weather, uses its name as
    // the verb and its arguments as the preview.
    const std::vector<Case> cases = {
        {"list", "{}", "list", "Home"},
        {"list", R"({"folder": "Work", "since_days": 7})", "list", "Work · last 7 days"},
        {"list", R"({"recursive": true})", "list", "all notes"},
        {"read", R"({"path": "Plans/Garden", "from_line": 10, "to_line": 40})", "read",
         "Plans/Garden L10-40"},
        {"read", R"({"path": "Plans/Garden", "from_line": 5})", "read", "Plans/Garden L5+"},
        {"summarize", R"({"focus": "prices"})", "summarize", R"(all notes · "prices")"},
        {"update_plan", R"({"steps": ["a"]})", "plan", "1 step"},
        {"propose_edit", R"({"path": "P", "command": "replace", "line": 7, "title": ""})", "edit",
         "P replace L7"},
        {"memory", R"({"operations": [1]})", "memory", "memory: 1 changes"},
        {"memory", R"({"target": "user", "action": "remove", "old_text": "x"})", "memory",
         R"(-user: "x")"},
        {"memory", R"({"content": "likes tea"})", "memory", R"(+memory: "likes tea")"},
        {"food_nutrition", R"({"items": [1, 2]})", "nutrition", "2 foods"},
        {"skill_manage", R"({"action": "edit", "name": "s", "file_path": "f"})", "skill",
         "edit s → f"},
        {"session_search", R"({"session_id": "x", "from_message": 3})", "recall",
         "an earlier chat from message 3"},
        {"session_search", "{}", "recall", "recent chats"},
        {"weather", R"({"city": "Oslo"})", "weather", "city “Oslo”"},
    };
    for (const Case& c : cases) {
        const AiActivityLine line = D::lineFor(c.name, parse(c.arguments));
        EXPECT_EQ(line.verb, c.verb) << c.name << c.arguments;
        EXPECT_EQ(line.preview, c.preview) << c.name << c.arguments;
        EXPECT_TRUE(line.notes.empty());
    }
    EXPECT_EQ(D::argumentsSummary(Json::object()), "none");
    // Strings lose their quotes, arrays keep their brackets and null is written out, so no
    // argument drops out of the summary.
    EXPECT_EQ(D::argumentsSummary(parse(R"({"a": [1, "x"], "b": null, "c": 12})")),
              "a [1, x], b null, c 12");
    // A tool without a label of its own is shown by its name.
    EXPECT_EQ(D::label("weather"), "weather");
    EXPECT_EQ(D::label("food_search"), "Search foods");
}

TEST(AiToolActivityDescriberTest, StartedAndFinishedActivities) {
    const D describer;
    // The call carries from_line as a string while the prepared values hold a number. The details
    // show the prepared value and add a line for each conversion.
    const AiFunctionCall call{"read", parse(R"({"path": "Plan", "from_line": "1"})"), {}};
    AiPreparedArguments prepared;
    prepared.values = parse(R"({"path": "Plan", "from_line": 1})");
    prepared.conversions = {"from_line: \"1\" → 1"};
    const AiToolActivity started = describer.started(call, "call_3", std::nullopt, &prepared);
    EXPECT_EQ(started.message, "Read a note…");
    EXPECT_EQ(started.details,
              "Tool: read\nArguments: path “Plan”, from_line 1\nConverted: from_line: \"1\" → 1");
    EXPECT_EQ(started.state, AiToolActivityState::running);

    AiFunctionCallOutcome outcome;
    outcome.arguments = prepared;
    outcome.result = parse(R"j({"ok": true, "result": "Plan (lines 1-40 of 40)\n1: x"})j");
    outcome.elapsed = milliseconds(1250);
    // 3000 characters are reported as about 1,000 tokens, an estimate of three characters per
    // token.
    outcome.resultCharacters = 3000;
    const AiToolBudgetSnapshot snapshot{3, 12480, 32768, 27852, milliseconds(8400)};
    const AiToolActivity finished = describer.finished(snapshot, call, "call_3", outcome);
    EXPECT_EQ(finished.message, "Read all of “Plan” (40 lines)");
    EXPECT_EQ(finished.state, AiToolActivityState::done);
    EXPECT_TRUE(finished.details.ends_with(
        "Size: ~1,000 tokens · 1.3 s\nTurn so far: call 3 · context ~12,480 of 32,768 tokens, "
        "compacts at 27,852 · 8.4 s elapsed"));
    // The line keeps the exact milliseconds; only the text rounds 1250 to 1.3 s.
    EXPECT_EQ(finished.line->elapsedMs, 1250);

    // Only the result changes here; the arguments and the timing stay from the successful case.
    outcome.result = parse(R"({"ok": false, "error": "No  such\nnote.", "recoverable": true})");
    const AiToolActivity failed = describer.finished(snapshot, call, "call_3", outcome);
    EXPECT_EQ(failed.message, "Read a note failed");
    EXPECT_EQ(failed.state, AiToolActivityState::failed);
    EXPECT_NE(failed.details.find("Error: No  such\nnote.\nThe model was told how to correct the "
                                  "call."),
              std::string::npos);
    // The line needs a single row, so the double space and the line break are folded to single
    // spaces, while the details keep the error as it came.
    EXPECT_EQ(failed.line->error, "No such note.");
}

TEST(AiResultMessagesTest, MessagesFromResults) {
    struct Case {
        const char* name;
        const char* result;
        const char* arguments;
        const char* message;
    };
    // Several counts are read out of the result text, so its wording matters: "12 notes match"
    // gives 12, and a search result without a number means no match. A listed range short of the
    // total is shown as a range, 1-30 of 45, while 1-45 becomes a plain count. For sections the
    // notes are counted by distinct source, here 2 for 3 sections.
    const std::vector<Case> cases = {
        {"calculate", R"({"ok": true, "result": "4", "weekday": "Friday"})", "{}",
         "Calculated 4, a Friday"},
        {"food_search", R"({"foods": [1], "query": "milk"})", "{}", "Found 1 food for “milk”"},
        {"food_search", R"({"foods": [], "query": "x"})", "{}", "No IFCT 2017 record for “x”"},
        {"food_nutrition", R"({"items": [1, 2], "total": {}})", "{}",
         "Looked up 2 foods and the total"},
        {"read", R"j({"result": "(lines 1-40 of 90)"})j", R"({"path": "A/Plan"})",
         "Read lines 1-40 of 90 in “Plan”"},
        {"search", R"({"result": "12 notes match garden"})", R"({"query": "garden"})",
         "Found 12 notes for “garden”"},
        {"search", R"({"result": "Nothing"})", R"({"query": "garden"})",
         "No notes matched “garden”"},
        {"list_notes",
         R"j({"result": "45 notes here and in its subfolders\nnewest first (1-30)"})j",
         R"({"folder": "Work"})", "Listed notes 1-30 of 45 in “Work”"},
        {"list_notes",
         R"j({"result": "45 notes here and in its subfolders\nnewest first (1-45)"})j",
         R"({"folder": "Work"})", "Listed 45 notes in “Work”"},
        {"propose_thought", R"({"status": "awaiting_user_approval"})", "{}",
         "Drafted a note for your review"},
        {"propose_thought_edit", R"({"status": "awaiting_user_approval"})", "{}",
         "Proposed an edit for your review"},
        {"weather", R"({"ok": true})", "{}", "weather finished"},
        {"weather", R"({"results": [1, 2]})", "{}", "weather: 2 results"},
        {"sections_fn", R"({"sections": [{"source": "a"}, {"source": "a"}, {"source": "b"}]})",
         "{}", "Read 3 sections from 2 notes"},
    };
    for (const Case& c : cases) {
        // The arguments supply what the result may lack, such as the query, the folder or the
        // note's path.
        EXPECT_EQ(D::doneMessage(c.name, parse(c.result), parse(c.arguments)), c.message)
            << c.name << c.result;
    }
}

TEST(AiResultMessagesTest, DetailLinesAndPreviews) {
    // Four titles are named and the rest counted: six entries leave 2 more, including the one
    // without a title field.
    EXPECT_EQ(titlesPreview(parse(R"([{"title": "a"}, {"title": "b"}, {"title": "c"},
        {"title": "d"}, {"title": "e"}, {"river_name": "f"}])")),
              "“a”, “b”, “c”, “d” and 2 more");
    EXPECT_EQ(titlesPreview(parse("[{}, {}, {}]")), "3 items");
    EXPECT_EQ(shortPath("Projects/Garden/Plan"), "Plan");
    // The trailing slash is kept, so a folder can still be told from a note.
    EXPECT_EQ(shortPath("Projects/Garden/"), "Garden/");
    // The bracketed number, the folders, the line number and the note count are stripped from an
    // entry. Lines with neither a bracket nor a colon, such as the header, give no entry.
    EXPECT_EQ(listedEntries("header\n[3] Work/Plan:12: text\n[source:4] Home/List (2 notes)\n"
                            "Ideas: x\nnothing"),
              (std::vector<std::string>{"Plan", "List", "Ideas"}));
    EXPECT_EQ(D::doneDetails("x", parse(R"({"truncated": true, "omitted_results": 3,
                                            "results": [{"title": "a"}]})")),
              (std::vector<std::string>{"Result: “a”",
                                        "Trimmed to fit the size limit: dropped 3 results"}));
    EXPECT_EQ(D::errorPreview(parse(R"({"ok": false})")), "failed");
    // Without an error field the result text is used, clipped to 72 characters with the ellipsis.
    EXPECT_EQ(D::errorPreview(Json::object({{"result", std::string(100, 'e')}})),
              std::string(71, 'e') + "…");
}

TEST(AiRunnerNoticesTest, ModelStepsWithTheirTimingTrace) {
    const D describer;
    // With no called names the step counts as the answer, and without latency data the details
    // hold the token count alone.
    AiModelStep step;
    step.wroteAnswer = true;
    step.stepMs = 5000;
    step.generatedTokens = 1200;
    AiToolActivity answer = describer.modelStep(step, "round_1");
    EXPECT_EQ(answer.message, "Wrote the answer");
    EXPECT_EQ(answer.line->verb, "answer");
    EXPECT_EQ(answer.details, "~1,200 tokens");
    EXPECT_EQ(answer.line->preview, "~1,200 tokens");

    // The called names turn the step into a decision although wroteAnswer is still true.
    step.calledNames = {"search"};
    // Both times count from the start of the step. The wait leaves out the saving, 1500 - 300 =
    // 1200 ms, and the writing is what remains, 5000 - 1500 = 3500 ms.
    step.firstOutputMs = 1500;
    step.saveMs = 300;
    AiRequestLatency latency;
    latency.relayResponseMs = 800;
    latency.appFirstOutputMs = 1400;
    latency.appFirstEventMs = 1400;
    latency.relayTiming = {{"setupMs", 200}, {"authMs", 50}};
    // The network share is what the relay and the provider do not explain: 1400 - 200 - 900 = 300
    // ms.
    latency.providerTiming = {{"firstEventMs", 900}, {"firstOutputMs", 900}};
    step.latency = latency;
    step.textBeforeCalls = std::string(601, 'w');
    const AiToolActivity decided = describer.modelStep(step, "round_2");
    EXPECT_EQ(decided.message, "Model decided the next step");
    EXPECT_EQ(decided.details,
              "Saving progress: 300 ms\nWaiting for the first output: 1.2 s (connection, relay, "
              "model start)\n  Relay answered: 800 ms\n    Relay before the provider: 200 ms "
              "(sign-in check 50 ms)\n    Provider first output: 900 ms\n  First output in the "
              "app: 1.4 s\n    Network and app: 300 ms\nThinking and writing: 3.5 s\n~1,200 "
              "tokens\nThen called: search\nWrote before the calls, left out of the reply:\n" +
                  std::string(599, 'w') + "…");
    EXPECT_EQ(decided.line->preview, "wait 1.2s · ~1,200 tokens");
    // The details clip the left-out text at 600 characters, but the activity still carries all
    // 601.
    EXPECT_EQ(decided.leftOutText, std::string(601, 'w'));
    step.textBeforeCalls = std::string(600, 'w');
    EXPECT_TRUE(describer.modelStep(step, "round_3").details.ends_with(std::string(600, 'w')));
}

TEST(AiRunnerNoticesTest, CompactionSplitLinesAndWorkLog) {
    // Makes one result per token count, oldest first, with its index as the first field.
    auto results = [](std::vector<int> tokens) {
        std::vector<AiSubmittedToolResult> out;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            out.push_back(
                AiSubmittedToolResult{static_cast<int>(i), {}, Json::object(), tokens[i]});
        }
        return out;
    };
    // Results are kept from the newest back: 800 and 900 fit, and adding 500 would pass the limit.
    const AiCompactionSplit split = splitForCompaction(results({500, 900, 800}), 8000);
    ASSERT_EQ(split.toClear.size(), 1U);
    EXPECT_EQ(split.toClear[0].tokens, 500);
    EXPECT_EQ(split.toKeep.size(), 2U);
    // The newest result alone is too large, so nothing is kept. The older 500 does not take its
    // place, because the walk stops at the first result that does not fit.
    EXPECT_TRUE(splitForCompaction(results({500, 2100}), 8000).toKeep.empty());
    EXPECT_TRUE(splitForCompaction(results({100, 200}), 8000).toClear.empty());

    const D describer;
    EXPECT_EQ(describer.compaction(1, 2500, "compact_4", "Why.", 1700, 8000).details,
              "Why.\n1 older tool result was replaced by a one-line log per call.\nFreed ~2,500 "
              "tokens.\nTool results still in context: ~1,700 tokens of a 8,000-token window.\nThe "
              "model can repeat a call if it needs the full result again.");
    // Without a count the lines on replaced results and freed tokens are left out, and without a
    // window size so is the comparison with it.
    EXPECT_EQ(describer.compaction(std::nullopt, 0, "compact_5", "Why.", 0, std::nullopt).details,
              "Why.\nTool results still in context: ~0 tokens.\nThe model can repeat a call if it "
              "needs the full result again.");

    // The call below has empty arguments on purpose: the log entry takes the prepared ones from
    // the outcome.
    AiFunctionCallOutcome outcome;
    outcome.arguments.values = parse(R"({"query": "x"})");
    outcome.result = parse(R"({"ok": true, "results": [{"source": "a", "title": "A"},
        {"source": "a", "title": "A2"}], "has_more": true, "next_offset": 20})");
    const AiToolWorkLogEntry entry =
        describer.workLogEntry(AiFunctionCall{"search", {}, {}}, outcome);
    // Both results count, but their shared source is listed once with its first title. The offset
    // is named because has_more is set.
    EXPECT_EQ(entry.summary, R"(returned 2 results: a "A". More at offset 20.)");
    EXPECT_EQ(formatWorkLogEntry(entry),
              R"(search {"query":"x"}: returned 2 results: a "A". More at offset 20.)");
    Json many = Json::array();
    for (int i = 0; i < 20; ++i) {
        many.push_back(Json::object({{"source", std::to_string(i)}}));
    }
    // The sources run from 0 to 19, so the twentieth is still named before the ellipsis.
    EXPECT_TRUE(sourceList(many).ends_with("19, …"));
}

}  // namespace
}  // namespace kestrova::ai
