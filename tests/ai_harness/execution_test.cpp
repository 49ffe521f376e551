// Budgets, call execution with its time limits, result fitting, encodings and prompt estimates.
#include <gtest/gtest.h>

#include "ai_harness/kit/fake_loop_clock.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "features/ai/harness/tools/ai_function_execution.h"
#include "features/ai/harness/tools/ai_token_estimator.h"

namespace kestrova::ai {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::FakeLoopClock;

TEST(AiFunctionBudgetTest, ChecksLimitsInOrder) {
    AiFunctionBudget budget;
    // With both limits at 0 both are used up from the start, so the message shows that rounds are
    // tested before calls.
    budget.maxToolRounds = 0;
    budget.maxToolCalls = 0;
    EXPECT_EQ(budget.check(std::nullopt, 0, 0, 0),
              (AiBudgetCheck{true, "All 0 tool rounds of this job are used."}));
    budget.maxToolRounds = 16;
    budget.maxToolCalls = 16;
    // The arguments after the guard's message are tokens, calls and rounds. Here 16 calls meet the
    // limit of 16 while 3 rounds stay below theirs.
    EXPECT_EQ(budget.check(std::nullopt, 0, 16, 3),
              (AiBudgetCheck{true, "All 16 calls of this job are used."}));
    // The first field is true for a used-up round or call limit and false for a stop by the guard
    // or the context window.
    EXPECT_EQ(budget.check("Guard says stop.", 0, 3, 3),
              (AiBudgetCheck{false, "Guard says stop."}));
    budget.contextWindowTokens = 8000;
    // The check keeps 600 of the 8000 tokens free: 7400 still passes and 7401 is over.
    EXPECT_EQ(budget.check(std::nullopt, 7401, 0, 0),
              (AiBudgetCheck{false, "The context window is full."}));
    EXPECT_EQ(budget.check(std::nullopt, 7400, 0, 0), std::nullopt);
    // 6800 is 85 percent of the window. It lies below the 7400 mark, so compaction falls due
    // before the window counts as full.
    EXPECT_EQ(budget.compactionThreshold(), 6800);
    EXPECT_EQ(budget.reasoningCap(), 7600);
    // Without a known window there is no token limit and nothing to compute a compaction threshold
    // from.
    budget.contextWindowTokens.reset();
    EXPECT_EQ(budget.check(std::nullopt, 1'000'000, 0, 0), std::nullopt);
    EXPECT_EQ(budget.compactionThreshold(), std::nullopt);
}

TEST(AiFunctionBudgetTest, CopyWithKeepsLimitsAndTakesTheMeasuredWindow) {
    AiFunctionBudget budget;
    budget.maxToolRounds = 4;
    budget.callTimeout = seconds(15);
    budget.outputReserveTokens = 300;
    budget.activeTimeLimit = seconds(1);
    const AiFunctionBudget copy = budget.copyWith(1200, 32768);
    EXPECT_EQ(copy.maxToolRounds, 4);
    EXPECT_EQ(copy.callTimeout, seconds(15));
    EXPECT_EQ(copy.outputReserveTokens, 300);
    EXPECT_EQ(copy.baseTokens, 1200);
    EXPECT_EQ(copy.contextWindowTokens, 32768);
    // The active time limit is not carried over: the source has one second, the copy 900.
    EXPECT_EQ(copy.activeTimeLimit, seconds(900));
    // The optional fourth argument replaces the compaction fraction in the copy.
    EXPECT_DOUBLE_EQ(budget.copyWith(0, 8000, 100, 0.5).compactAtFraction, 0.5);
}

// The plain handler is registered as "work" and the model-backed one as "think". The allowance
// applies to both, because think starts as a copy of work.
std::shared_ptr<const AiFunctionRegistry> registryWith(AiFunctionHandler plain,
                                                       AiFunctionHandler modelBacked = {},
                                                       std::optional<int> allowance = {}) {
    AiFunctionDefinition work;
    work.name = "work";
    work.parameters = Json::parse(R"({"type": "object"})");
    work.maxResultCharacters = allowance;
    AiFunctionDefinition think = work;
    think.name = "think";
    std::vector<AiFunctionEntry> modelBackedEntries;
    // An empty handler means no "think" entry at all, so tests of plain calls can leave it out.
    if (modelBacked) {
        modelBackedEntries.emplace_back(think, std::move(modelBacked));
    }
    return std::make_shared<AiFunctionRegistry>(std::vector<AiFunctionEntry>{{work, plain}},
                                                std::move(modelBackedEntries));
}

TEST(AiRunCallTest, ResultLimitIsClampedBetween256AndTheAllowance) {
    AiFunctionBudget budget;
    budget.maxFunctionResultCharacters = 7000;
    const auto clock = std::make_shared<FakeLoopClock>();
    // The result holds no list, so fitting cannot drop items and wraps the cut text in "content".
    // That makes the length of "content" equal to the effective limit.
    auto big = [](Json, AiCallContext) -> Task<Json> {
        co_return Json::object({{"ok", true}, {"text", std::string(200'000, 'x')}});
    };
    auto fittedLength = [&](std::optional<int> limit, std::optional<int> allowance) {
        const auto outcome =
            runUntilComplete(runCall(budget, AiFunctionCall{"work", {}, {}}, limit,
                                     registryWith(big, {}, allowance), nullptr, clock));
        return outcome.result["content"].get<std::string>().size();
    };
    // A requested limit of 100 is raised to 256 and one of 50,000 is lowered to the budget's 7000.
    // The last case shows that a function's own allowance takes the place of the 7000, even when
    // it is larger.
    EXPECT_EQ(fittedLength(100, std::nullopt), 256U);
    EXPECT_EQ(fittedLength(50'000, std::nullopt), 7000U);
    EXPECT_EQ(fittedLength(std::nullopt, std::nullopt), 7000U);
    EXPECT_EQ(fittedLength(std::nullopt, 110'000), 110'000U);
}

TEST(AiRunCallTest, TimeLimitsTurnIntoErrorResultsAndCancelTheCall) {
    const auto clock = std::make_shared<FakeLoopClock>();
    // Shared because the handler can still be unwinding after runCall has returned.
    auto cancelledSeen = std::make_shared<bool>(false);
    auto slow = [clock, cancelledSeen](Json, AiCallContext context) -> Task<Json> {
        try {
            // Twenty seconds on the fake clock overruns the default call limit of 15, with no real
            // waiting.
            co_await clock->sleep(seconds(20), context.cancellation);
        } catch (const OperationCancelled&) {
            *cancelledSeen = true;
            // Rethrown so that the cancellation still ends the handler's task; swallowing it would
            // let the handler go on to its ok result.
            throw;
        }
        co_return Json::object({{"ok", true}});
    };
    AiFunctionBudget budget;
    const auto outcome = runUntilComplete(runCall(
        budget, AiFunctionCall{"work", {}, {}}, std::nullopt, registryWith(slow), nullptr, clock));
    EXPECT_EQ(outcome.result.dump(),
              R"({"ok":false,"error":"Function \"work\" exceeded its time limit."})");
    // The call returns at the limit and does not wait for the 20 seconds of the handler.
    EXPECT_EQ(outcome.elapsed, seconds(15));
    // The cancelled handler finishes on the main loop after the call has returned, so the loop
    // needs another turn before the flag can be read.
    runUntilComplete([]() -> Task<void> { co_await onMain(); }());
    EXPECT_TRUE(*cancelledSeen);
    // Neither the handler's sleep nor the timer of the time limit may stay behind on the clock.
    EXPECT_EQ(clock->pendingSleeps(), 0U);

    auto failing = [](Json, AiCallContext) -> Task<Json> {
        throw std::runtime_error("disk full");
        // Never reached, but it makes the lambda a coroutine, so the exception is thrown inside
        // the task and not at the point of the call.
        co_return Json();
    };
    EXPECT_EQ(runUntilComplete(runCall(budget, AiFunctionCall{"work", {}, {}}, std::nullopt,
                                       registryWith(failing), nullptr, clock))
                  .result["error"],
              "Function \"work\" failed: disk full");
}

TEST(AiRunCallTest, ActiveDeadlineDoesNotCountCapacityWaits) {
    auto runModelBacked = [](milliseconds work, milliseconds capacity) {
        // A new clock for each case, because capacityWait below reads its current time directly.
        const auto clock = std::make_shared<FakeLoopClock>();
        auto handler = [clock, work](Json, AiCallContext context) -> Task<Json> {
            co_await clock->sleep(work, context.cancellation);
            co_return Json::object({{"ok", true}});
        };
        auto runtime = std::make_shared<AiFunctionRuntime>();
        // Reports the total wait so far. With a capacity of 100 s it returns 40 s at 40 s on the
        // clock and stays at 100 s from then on.
        runtime->capacityWait = [clock, capacity] { return std::min(clock->now(), capacity); };
        AiFunctionBudget budget;
        Json result =
            runUntilComplete(runCall(budget, AiFunctionCall{"think", {}, {}}, std::nullopt,
                                     registryWith({}, handler), runtime, clock))
                .result;
        // A handler that lost to the deadline ends on the loop after the call returned.
        pumpMainLoop();
        return result;
    };
    // 850 s is far beyond the 15 s that stopped "work" above, so a model-backed call is held to
    // the active deadline and not to the plain call limit.
    EXPECT_EQ(runModelBacked(seconds(850), seconds(100))["ok"], true);
    EXPECT_EQ(runModelBacked(seconds(950), seconds(0))["error"],
              "Function \"think\" exceeded its time limit.");
}

TEST(AiResultFittingTest, TrimsTheLargestListFromTheEndOrWrapsTheText) {
    Json result = Json::object();
    result["ok"] = true;
    result["results"] = Json::array();
    for (int i = 0; i < 50; ++i) {
        result["results"].push_back(
            Json::object({{"title", "Note " + std::to_string(i) + std::string(300, '.')}}));
    }
    const std::string text = result.dump();
    // The text is plain ASCII, so its byte count equals its length in UTF-16 units. A limit of
    // exactly n still fits.
    const int n = static_cast<int>(text.size());
    EXPECT_EQ(fitFunctionResult(result, n).omittedItems, 0);
    EXPECT_EQ(fitFunctionResult(result, n).characters, n);

    EXPECT_EQ(fitFunctionResult(result, n).result, result);
    // The limit that the result without its last item just meets: exactly one item goes.
    Json one = result;
    // The expected value is built by hand, with the notes added in the order fitting writes them,
    // since the dumps are compared. Dropping an item frees 320 characters and the three notes take
    // back 142, so the new length is below n.
    one["results"].erase(one["results"].end() - 1);
    one["truncated"] = true;
    one["omitted_results"] = 1;
    one["truncation_note"] =
        "The last 1 results did not fit the size limit for one call. Ask for fewer at a time.";
    const int oneLength = static_cast<int>(one.dump().size());
    const AiFittedFunctionResult dropped = fitFunctionResult(result, oneLength);
    EXPECT_EQ(dropped.omittedItems, 1);
    EXPECT_EQ(dropped.result["results"].size(), 49U);
    EXPECT_EQ(dropped.result.dump(), one.dump());
    EXPECT_EQ(dropped.characters, oneLength);

    // Equal lists: the first in the map is trimmed.
    Json twins = Json::object({{"a", Json::array()}, {"b", Json::array()}});
    for (int i = 0; i < 20; ++i) {
        twins["a"].push_back(std::string(20, 'x'));
        twins["b"].push_back(std::string(20, 'x'));
    }
    // The twins take 933 characters, so more than one string has to go. All of them come from "a",
    // although "b" is the longer list after the first removal: the list is chosen once.
    const AiFittedFunctionResult twinFit = fitFunctionResult(twins, 900);
    EXPECT_TRUE(twinFit.result.contains("omitted_a"));
    EXPECT_FALSE(twinFit.result.contains("omitted_b"));

    // No list: wrapped, with "ok" kept false for a failure and true otherwise.
    const Json failed = Json::object({{"ok", false}, {"error", std::string(1000, 'e')}});
    const AiFittedFunctionResult wrapped = fitFunctionResult(failed, 300);
    EXPECT_EQ(wrapped.result["ok"], false);
    // The limit applies to the content alone. The wrapper's keys and escapes come on top, so
    // characters can exceed 300.
    EXPECT_EQ(wrapped.result["content"].get<std::string>(), failed.dump().substr(0, 300));
    EXPECT_EQ(wrapped.omittedItems, 0);
    EXPECT_EQ(wrapped.characters, static_cast<int>(wrapped.result.dump().size()));
    EXPECT_EQ(fitFunctionResult(Json::object({{"text", std::string(1000, 't')}}), 300).result["ok"],
              true);
}

TEST(AiResultFittingTest, StrayBytesBecomeReplacementCharacters) {
    const Json result = Json::object({{"ok", true}, {"text\xff", "a\xc3(b"}});
    // The text is far below the limit, so the repair does not depend on cutting. It covers keys as
    // well as values, and the "(" after the broken lead byte is kept.
    const AiFittedFunctionResult fitted = fitFunctionResult(result, 7000);
    EXPECT_EQ(fitted.result.dump(), "{\"ok\":true,\"text\uFFFD\":\"a\uFFFD(b\"}");
    // Lengths are in UTF-16 units: a replacement character counts 1 although it takes three bytes.
    EXPECT_EQ(fitted.characters, static_cast<int>(textUnits(fitted.result.dump())));
}

TEST(AiResultFittingTest, CutsEndOnCodePointBoundaries) {
    // Each "😀" is two UTF-16 units; a cut inside one must move back before it.
    std::string emoji;
    for (int i = 0; i < 400; ++i) {
        emoji += "😀";
    }
    const Json result = Json::object({{"text", emoji}});
    // The text before the first emoji is 9 units long. A limit of 256 leaves 247, which is 123
    // whole emoji and half of one, so the cut moves back to 255; 257 leaves 248 and cuts cleanly.
    for (int limit : {256, 257, 258, 301}) {
        const AiFittedFunctionResult fitted = fitFunctionResult(result, limit);
        const std::string content = fitted.result["content"];
        EXPECT_LE(textUnits(content), static_cast<std::size_t>(limit));
        // Half an emoji would be invalid UTF-8, on which dump() throws.
        EXPECT_NO_THROW((void)fitted.result.dump()) << limit;
    }
}

TEST(AiJsonTextTest, CanonicalTextAndResultLines) {
    // Keys are sorted at every depth, while array order carries meaning and stays.
    EXPECT_EQ(canonicalText(Json::parse(R"({"b": 1, "a": {"d": 2, "c": [3, {"z": 1, "y": 2}]}})")),
              R"({"a":{"c":[3,{"y":2,"z":1}],"d":2},"b":1})");
    // An empty list and blank text lines yield nothing, whereas an object with neither lists nor
    // text, as below, becomes one "result:" line.
    EXPECT_TRUE(resultLines(Json::parse(R"({"results": [], "note": " \n \n"})")).empty());
    EXPECT_EQ(resultLines(Json::parse(R"({"count": 3})")),
              std::vector<std::string>{R"(result:{"count":3})"});
    // The "ok" flag and the omitted_ notes are left out, text is split into trimmed lines, and
    // list items appear in canonical form.
    EXPECT_EQ(resultLines(Json::parse(R"({"ok": true, "omitted_x": [1], "t": "a\n b \n",
                                          "l": [{"b": 1, "a": 2}]})")),
              (std::vector<std::string>{"t:a", "t:b", R"(l:{"a":2,"b":1})"}));
    // Only a boolean false marks a failure; the number 0 does not.
    EXPECT_FALSE(isFailedResult(Json::object({{"ok", 0}})));
    EXPECT_TRUE(isFailedResult(Json::object({{"ok", false}})));
}

TEST(AiJsonTextTest, CountedLengthMatchesTheEncodedText) {
    Json value = Json::parse(R"({"a": [1, -2, 3.5, 1e300, true, false, null, {}, []],
        "quote \" back \\ slash": "tab\t nl\n ctl\u0001 del\u007f é 😀 \u2028"})");
    // Covers both sides of the escaping rule: 0x7f is written as it is, while 0x1f becomes a
    // six-character escape.
    value["raw"] = std::string("\x7f\x1f");
    EXPECT_EQ(jsonTextUnits(value), textUnits(value.dump()));
    // Invalid UTF-8 has no encoded text to measure, in a value or in a key.
    EXPECT_EQ(jsonTextUnits(Json("\xff")), std::nullopt);
    EXPECT_EQ(jsonTextUnits(Json::object({{"\xc3", 1}})), std::nullopt);
}

TEST(AiTokenEstimatorTest, CountsTextAndPrompts) {
    EXPECT_EQ(AiTokenEstimator::countText(""), 0);
    // The leading space raises the estimate from 2 to 3.
    EXPECT_EQ(AiTokenEstimator::countText(" hello"), 3);
    EXPECT_EQ(AiTokenEstimator::countText("hello"), 2);
    EXPECT_EQ(AiTokenEstimator::countText("a"), 2);
    EXPECT_EQ(AiTokenEstimator::countText(std::string(40, 'x')), 10);
    EXPECT_EQ(AiTokenEstimator::countText("one two three four five"), 7);

    AiPromptEstimateInput empty;
    EXPECT_EQ(estimateLlamaCppPromptTokens(empty, nullptr), 0);
    AiPromptEstimateInput request;
    request.systemInstruction = "hello";
    request.decisionInstructions = "hello";
    request.historyContents = {"", "hello"};
    // System text costs 2, and each history entry its own count plus 8, so the empty one gives 8
    // and "hello" 10. The Ollama estimate below adds 2 for the decision instructions.
    EXPECT_EQ(estimateLlamaCppPromptTokens(request, nullptr), 2 + 8 + 10);
    EXPECT_EQ(estimateOllamaPromptTokens(request, nullptr), 2 + 2 + 8 + 10);
}

}  // namespace
}  // namespace kestrova::ai
