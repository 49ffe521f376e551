// The tool loop runner on a scripted driver: the exact event sequences of its main paths, its
// limits and its recoveries.
#include <gtest/gtest.h>

#include "ai_harness/kit/fake_loop_clock.h"
#include "ai_harness/kit/fake_tool_loop_driver.h"
#include "ai_harness/kit/loop_events.h"
#include "ai_harness/kit/loop_fixture.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "features/ai/harness/services/ai_tool_loop_runner.h"

namespace kestrova::ai {
namespace {

using testing::FakeToolLoopDriver;
using Lines = std::vector<std::string>;
using F = FakeToolLoopDriver;

// Arguments for the fixture's lookup function, which answers "found " followed by the text. Equal
// texts make identical calls, which matters to the repeat check.
Json query(const char* text) {
    return Json::object({{"query", text}});
}

class ToolLoopRunnerTest : public ::testing::Test {
  protected:
    // Plays the scripted segments through a new runner and collects the events to the end. Clock
    // and driver are shared by the runs of one test, so segments are used up in order while
    // submissions and counters keep growing.
    testing::CollectedRun run(std::shared_ptr<const AiFunctionSet> set, int continuations = 0) {
        const AiToolLoopRunner runner(clock);
        return testing::collectRun(runner.run(driver, std::move(set), continuations, "request"));
    }

    // GoogleTest builds a new fixture object for each test, so scripts and pending sleeps do not
    // leak from one test into another.
    std::shared_ptr<testing::FakeLoopClock> clock = std::make_shared<testing::FakeLoopClock>();
    std::shared_ptr<FakeToolLoopDriver> driver = std::make_shared<FakeToolLoopDriver>();
};

TEST_F(ToolLoopRunnerTest, WithoutFunctionsItAnswersAndDropsTextCalls) {
    driver->addSegment({F::text("Hi "), F::text("there"), F::done()});
    // Text is passed on piece by piece, and the activity of the round follows it. Its label
    // depends on whether the round produced text: the empty segment below gives the other label
    // and still completes.
    EXPECT_EQ(
        run(nullptr).lines(),
        (Lines{"text:Hi ", "text:there", "activity:round_1:done:Wrote the answer", "complete:ok"}));

    driver->addSegment({F::done()});
    EXPECT_EQ(run(nullptr).lines(),
              (Lines{"activity:round_1:done:Model decided the next step", "complete:ok"}));

    // With no function set a call cannot be answered, so the run fails. The round is still
    // reported first, and no completion event follows.
    driver->addSegment({F::call("lookup", query("x")), F::done()});
    const auto failed = run(nullptr);
    EXPECT_EQ(failed.errorText(), "AI requested a function that is not enabled.");
    EXPECT_EQ(failed.lines(), (Lines{"activity:round_1:done:Model decided the next step"}));
}

// The first call is refused with a visible activity and a status, the second only with a message
// to the model, and after the third the run gives up and is marked cut. Rounds and calls draw
// their ids from one counter. The second refusal takes no id, so round_4 follows round_3 directly.
TEST_F(ToolLoopRunnerTest, ToolsDisabledRefusesThenEnds) {
    AiFunctionBudget budget;
    budget.maxToolRounds = 0;
    budget.maxToolCalls = 0;
    for (int i = 0; i < 3; ++i) {
        driver->addSegment({F::call("lookup", query("x")), F::done()});
    }
    const auto result = run(testing::loopTestSet(budget));
    EXPECT_EQ(result.lines(),
              (Lines{"activity:round_1:done:Model decided the next step",
                     "activity:call_2:failed:Skipped lookup: tool use ended",
                     "status:Function limit reached. Preparing the answer now.",
                     "activity:round_3:done:Model decided the next step",
                     "activity:round_4:done:Model decided the next step",
                     "status:AI kept asking for functions. Answering from what it has.",
                     "complete:cut"}));
    ASSERT_EQ(driver->submissions.size(), 3U);
    EXPECT_EQ(driver->submissions[0].result["error"],
              "The function budget is exhausted. Answer from the evidence already gathered.");
    // From the second refusal on, the model is told which limit ended tool use. Both limits are
    // zero here, and the round limit is the one named.
    EXPECT_EQ(driver->submissions[1].result["error"],
              "Tool use has ended. All 0 tool rounds of this job are used. Answer from the "
              "evidence already gathered.");
    EXPECT_TRUE(driver->toolUseEnded);
}

// A summarize call needs the model itself, so the runner first works off the plain lookups of the
// round, even though a summarize was asked for first. Then one summarize runs, and the other is
// refused with a result that lets the model ask again.
TEST_F(ToolLoopRunnerTest, PlainCallsRunFirstAndModelBackedOnesOneAtATime) {
    AiFunctionBudget budget;
    // A large window keeps compaction out of this test. The prefix filter below keeps usage events
    // out of the compared lines.
    budget.contextWindowTokens = 100000;
    driver->addSegment({F::call("summarize", Json::object({{"path", "A"}}), "s1"),
                        F::call("lookup", query("1")), F::call("summarize", Json::object()),
                        F::call("lookup", query("2")), F::call("lookup", query("3")), F::done()});
    driver->addUtilityResult(AiUtilityGenerationResult{"the summary", {10, 5, 1, 1}});
    driver->addSegment({F::text("Done."), F::done()});
    const auto result = run(testing::loopTestSet(budget));
    EXPECT_EQ(result.lines({"activity:", "complete"}),
              (Lines{"activity:round_1:done:Model decided the next step",
                     "activity:call_2:running:lookup…", "activity:call_2:done:lookup finished",
                     "activity:call_3:running:lookup…", "activity:call_3:done:lookup finished",
                     "activity:call_4:running:lookup…", "activity:call_4:done:lookup finished",
                     "activity:call_5:running:Summarize…", "activity:call_5:running:Reading notes…",
                     "activity:call_5:done:Summarized “A”",
                     "activity:round_6:done:Wrote the answer", "complete:ok"}));
    // Each submission is flattened to its name and dumped result, so one comparison covers the
    // order of execution, the content and the key order.
    std::vector<std::string> order;
    for (const auto& submission : driver->submissions) {
        order.push_back(submission.call.name + ":" + submission.result.dump());
    }
    EXPECT_EQ(
        order,
        (Lines{
            R"(lookup:{"ok":true,"result":"found 1"})", R"(lookup:{"ok":true,"result":"found 2"})",
            R"(lookup:{"ok":true,"result":"found 3"})",
            R"(summarize:{"ok":true,"result":"the summary"})",
            R"(summarize:{"ok":false,"code":"one_at_a_time","recoverable":true,)"
            R"("error":"Run one summarize call at a time. Call it again after this result."})"}));
    // The deferred call must keep the id it came with, or the model could not match the result to
    // its request. Suspending once means that the refused summarize never took the model.
    EXPECT_EQ(driver->submissions[3].providerCallId, "s1");
    EXPECT_TRUE(driver->submissions[3].afterUtility);
    EXPECT_EQ(driver->suspends, 1);
    // The 10 is the first number of the scripted summary result: tokens read by a model-backed
    // function count towards the totals of the run.
    const auto& completion = std::get<LocalAiCompletionEvent>(result.events.back());
    EXPECT_EQ(completion.metrics.readTokens, 10);
}

// Identical calls are counted across rounds. The first two run, and the third gets a failed
// activity without a running one, plus a code that tells the model why. The ids go up in twos
// because each round takes one before its call.
TEST_F(ToolLoopRunnerTest, TheThirdIdenticalCallIsRefused) {
    AiFunctionBudget budget;
    for (int i = 0; i < 3; ++i) {
        driver->addSegment({F::call("lookup", query("same")), F::done()});
    }
    driver->addSegment({F::text("ok"), F::done()});
    const auto result = run(testing::loopTestSet(budget));
    EXPECT_EQ(result.lines({"activity:call"}),
              (Lines{"activity:call_2:running:lookup…", "activity:call_2:done:lookup finished",
                     "activity:call_4:running:lookup…", "activity:call_4:done:lookup finished",
                     "activity:call_6:failed:Skipped a repeated lookup"}));
    EXPECT_EQ(driver->submissions.back().result["code"], "repeated_call");
}

TEST_F(ToolLoopRunnerTest, TheCallLimitEndsToolUseInsideARound) {
    AiFunctionBudget budget;
    // The limit falls in the middle of a round of four. Calls a and b run, c is refused visibly,
    // and d is answered without an activity. Each of the four still gets a result, so no request
    // of the model stays open.
    budget.maxToolCalls = 2;
    driver->addSegment({F::call("lookup", query("a")), F::call("lookup", query("b")),
                        F::call("lookup", query("c")), F::call("lookup", query("d")), F::done()});
    driver->addSegment({F::text("From a and b."), F::done()});
    const auto result = run(testing::loopTestSet(budget));
    // The filter also lets status lines through, so this list shows that none appears when the
    // limit is reached this way.
    EXPECT_EQ(result.lines({"activity:call", "status", "complete"}),
              (Lines{"activity:call_2:running:lookup…", "activity:call_2:done:lookup finished",
                     "activity:call_3:running:lookup…", "activity:call_3:done:lookup finished",
                     "activity:call_4:failed:Skipped lookup: tool use ended", "complete:ok"}));
    ASSERT_EQ(driver->submissions.size(), 4U);
    EXPECT_EQ(driver->submissions[2].result["error"],
              "The function budget is exhausted. Answer from the evidence already gathered.");
    // The message gives the call limit as the reason, where the test with zero rounds gets the
    // round limit.
    EXPECT_EQ(driver->submissions[3].result["error"],
              "Tool use has ended. All 2 calls of this job are used. Answer from the evidence "
              "already gathered.");
    EXPECT_TRUE(driver->toolUseEnded);
}

TEST_F(ToolLoopRunnerTest, WithoutAWindowThereAreNoUsageEventsOrCaps) {
    AiFunctionBudget budget;
    budget.maxFunctionResultCharacters = 300;
    // With no window size there is nothing to measure against, so even 400,000 characters of
    // thinking cause no compaction. The limit on a single result still holds: the 1,000 characters
    // asked for are cut to 300.
    driver->addSegment({F::thinking(std::string(400000, 't')),
                        F::call("pad", Json::object({{"size", 1000}})), F::done()});
    driver->addSegment({F::text("ok"), F::done()});
    const auto result = run(testing::loopTestSet(budget));
    EXPECT_EQ(result.lines({"usage", "activity:compact", "status"}), Lines{});
    EXPECT_EQ(result.lines().back(), "complete:ok");
    EXPECT_EQ(driver->submissions[0].result["truncated"], true);
    // The bound is above 300 because the submitted content is JSON that wraps the cut text with
    // further fields.
    EXPECT_LE(driver->submissions[0].content.size(), 400U);
}

TEST_F(ToolLoopRunnerTest, FourReasoningOverflowsEndTheRun) {
    AiFunctionBudget budget;
    budget.contextWindowTokens = 1000;
    // In each segment the thinking alone fills the window, so generation is stopped before the
    // text is read. The first two overflows compact and continue, the third compacts and asks for
    // the answer, and the fourth ends the run. That makes four stops but only three compactions
    // and three instructions.
    for (int i = 0; i < 4; ++i) {
        driver->addSegment({F::thinking(std::string(2000, 't')),
                            F::thinking(std::string(2000, 't')), F::text("never read"), F::done()});
    }
    const auto result = run(testing::loopTestSet(budget));
    EXPECT_EQ(result.lines({"status", "complete", "activity:compact"}),
              (Lines{"activity:compact_1:done:Compacted the working context",
                     "status:Working memory filled up. Compacted it and continuing.",
                     "activity:compact_2:done:Compacted the working context",
                     "status:Working memory filled up. Compacted it and continuing.",
                     "activity:compact_3:done:Compacted the working context",
                     "status:Working memory is full. Asking for the answer from what was found.",
                     "status:Working memory ran out before the model answered.", "complete:cut"}));
    // An empty list shows that the text after the overflow never reached the listener.
    EXPECT_EQ(result.lines({"text"}), Lines{});
    EXPECT_EQ(driver->stopGenerations, 4);
    ASSERT_EQ(driver->instructions.size(), 3U);
    EXPECT_TRUE(driver->instructions[0].starts_with("Your working memory filled up"));
    EXPECT_TRUE(driver->instructions[2].starts_with("You stopped without answering."));
    EXPECT_EQ(result.lines({"usage"}).back(), "usage:0/1000");
}

TEST_F(ToolLoopRunnerTest, CutRepliesAreContinuedUpToTheirLimit) {
    // The flag on the end of a segment marks the reply as cut. With no continuations allowed, the
    // run completes as cut straight away.
    driver->addSegment({F::text("Part one"), F::done(true)});
    EXPECT_EQ(run(nullptr, 0).lines({"status", "complete"}), (Lines{"complete:cut"}));

    // Two continuations allow three segments: the first reply and two more. The last is cut as
    // well, and the run then stops asking.
    for (int i = 0; i < 3; ++i) {
        driver->addSegment({F::text("Part"), F::done(true)});
    }
    const auto result = run(nullptr, 2);
    EXPECT_EQ(result.lines({"status", "complete"}),
              (Lines{"status:Continuing reply…", "status:Continuing reply…", "complete:cut"}));
    EXPECT_EQ(driver->continuations.size(), 2U);
}

TEST_F(ToolLoopRunnerTest, AStepWithoutAnswerIsAskedOnceAndCutReasoningOnce) {
    AiFunctionBudget budget;
    // The two remedies are counted separately. The first segment ends normally without text and is
    // asked for an answer. The second runs out of room while thinking and gets its own request.
    // The third is cut in the same way, and as that request was already used, the run ends with
    // advice to the user.
    driver->addSegment({F::thinking("hmm"), F::done()});
    driver->addSegment({F::thinking("hmm"), F::done(true)});
    driver->addSegment({F::thinking("hmm"), F::done(true)});
    const auto result = run(testing::loopTestSet(budget));
    EXPECT_EQ(result.lines({"status", "complete"}),
              (Lines{"status:No answer yet. Asking for one from what was found.",
                     "status:Thinking ran out of room. Asking for the answer.",
                     "status:The model ran out of room while thinking. Try a lower thinking level.",
                     "complete:cut"}));
}

TEST_F(ToolLoopRunnerTest, AReviewDueInsideARoundRunsAfterIt) {
    AiFunctionBudget budget;
    // The second call makes a review due, but the round has three. The review waits for the third,
    // so that the calls of a round are not split, and its prompt therefore counts three calls. Two
    // calls later, at five, the next one is due.
    budget.reviewEveryCalls = 2;
    driver->addSegment({F::call("lookup", query("a")), F::call("lookup", query("b")),
                        F::call("lookup", query("c")), F::done()});
    driver->addSegment({F::call("lookup", query("d")), F::done()});
    driver->addSegment({F::call("lookup", query("e")), F::done()});
    driver->addSegment({F::text("ok"), F::done()});
    // The verdict is the first word of the reply, in either case. For a stop, the words after the
    // dash become the reason in the status line.
    driver->addUtilityResult(AiUtilityGenerationResult{"continue. New notes keep coming.", {}});
    driver->addUtilityResult(AiUtilityGenerationResult{"Stop - it repeats itself.", {}});
    const auto result = run(testing::loopTestSet(budget));
    EXPECT_EQ(result.lines({"activity:review", "activity:round", "status"}),
              (Lines{"activity:round_1:done:Model decided the next step",
                     "activity:review_5:running:Reviewing the work so far",
                     "activity:review_5:done:Review: the work is useful, continuing",
                     "activity:round_6:done:Model decided the next step",
                     "activity:round_8:done:Model decided the next step",
                     "activity:review_10:running:Reviewing the work so far",
                     "activity:review_10:done:Review: stop and answer",
                     "status:Tool use ended: A review after 5 calls ended tool use: it repeats "
                     "itself. Preparing the answer now.",
                     "activity:round_11:done:Wrote the answer"}));
    ASSERT_EQ(driver->utilityRequests.size(), 2U);
    EXPECT_NE(driver->utilityRequests[0].prompt.find("Calls so far: 3."), std::string::npos);
}

TEST_F(ToolLoopRunnerTest, CompactsOldResultsAtTheThreshold) {
    AiFunctionBudget budget;
    budget.contextWindowTokens = 4000;
    // Two identical calls bring the repeat count to its limit, and the 6,000 characters fill most
    // of the window. The call for 1,600 in the next round has other arguments, so it does not add
    // to that count.
    driver->addSegment({F::call("pad", Json::object({{"size", 1500}})),
                        F::call("pad", Json::object({{"size", 1500}})),
                        F::call("pad", Json::object({{"size", 6000}})), F::done()});
    driver->addSegment({F::call("pad", Json::object({{"size", 1600}})), F::done()});
    driver->addSegment({F::call("pad", Json::object({{"size", 1500}})), F::done()});
    driver->addSegment({F::text("ok"), F::done()});
    const auto result = run(testing::loopTestSet(budget));
    // Ids one to six go to round_1 with its three calls and to round_5 with its one, so compact_7
    // means that the compaction came right after the second round.
    EXPECT_EQ(result.lines({"activity:compact", "complete"}),
              (Lines{"activity:compact_7:done:Compacted the working context", "complete:ok"}));
    ASSERT_EQ(driver->clears.size(), 1U);
    // The results of the first round are cleared. The newest one, at index 3, is kept because the
    // model has not worked with it yet.
    EXPECT_EQ(driver->clears[0], (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(driver->submissions[0].content, kClearedResultText);
    EXPECT_NE(driver->submissions[3].content, kClearedResultText);
    // A call made twice before the compaction runs again after it: its count was forgotten.
    EXPECT_EQ(driver->submissions[4].result["ok"], true);
    const auto& compaction = std::get<LocalAiToolActivityEvent>(
        *std::find_if(result.events.begin(), result.events.end(), [](const auto& event) {
            return testing::describeEvent(event).starts_with("activity:compact");
        }));
    // The text is checked only up to the estimate, so the exact token count is not fixed by this
    // test.
    EXPECT_TRUE(compaction.activity.details.starts_with(
        "The context reached 85% of the 4,000-token window (~"));
}

TEST_F(ToolLoopRunnerTest, ACallPastItsTimeLimitIsCancelledAndDeliversNothing) {
    auto drafts = std::make_shared<int>(0);
    // A lambda cannot capture a data member by name. The local copy shares ownership of the clock
    // without capturing the fixture.
    const auto fakeClock = clock;
    AiFunctionDefinition propose;
    propose.name = "propose_note";
    propose.parameters = Json::parse(R"({"type": "object"})");
    auto registry = std::make_shared<AiFunctionRegistry>(std::vector<AiFunctionEntry>{
        {propose, [fakeClock, drafts](Json, AiCallContext context) -> Task<Json> {
             // The call needs 20 seconds and may take 15. The cancellation token ends the sleep by
             // throwing, so the line that counts the draft is not reached.
             co_await fakeClock->sleep(std::chrono::seconds(20), context.cancellation);
             ++*drafts;  // the draft reaches the chat only when the call was not given up
             co_return Json::object({{"ok", true}});
         }}});
    AiFunctionBudget budget;
    budget.callTimeout = std::chrono::seconds(15);
    driver->addSegment({F::call("propose_note"), F::done()});
    driver->addSegment({F::text("Could not draft it."), F::done()});
    const auto result = run(std::make_shared<AiFunctionSet>(
        AiFunctionSet{registry, AiFunctionChoice::automatic, budget, {}}));
    // A timeout is a result for the model and not a failure of the run: the model reads the
    // message and can still answer.
    EXPECT_EQ(result.lines().back(), "complete:ok");
    EXPECT_EQ(driver->submissions[0].result["error"],
              "Function \"propose_note\" exceeded its time limit.");
    EXPECT_EQ(*drafts, 0);
    // Nothing may be left waiting on the clock, neither the abandoned call nor the timer of its
    // limit.
    EXPECT_EQ(clock->pendingSleeps(), 0U);
}

TEST_F(ToolLoopRunnerTest, APausedListenerHoldsTheLoopBack) {
    AiFunctionBudget budget;
    driver->addSegment({F::call("lookup", query("x")), F::done()});
    driver->addSegment({F::text("ok"), F::done()});
    const AiToolLoopRunner runner(clock);
    auto stream = runner.run(driver, testing::loopTestSet(budget), 0, "request");
    std::vector<std::string> seen;
    // The callback needs the subscription that listen() has yet to return. A shared object made
    // beforehand lets it reach the subscription once it is assigned.
    auto subscription = std::make_shared<StreamSubscription>();
    bool done = false;
    *subscription = stream.listen(
        [&seen, subscription](LocalAiStreamEvent event) {
            seen.push_back(testing::describeEvent(event));
            if (seen.size() == 1) {
                subscription->pause();
            }
        },
        {}, [&done] { done = true; });
    // Gives tasks that are ready a bounded number of turns on the main loop. Waiting for the run
    // itself would never return while the listener is paused.
    auto spin = []() -> Task<void> {
        for (int i = 0; i < 20; ++i) {
            co_await onMain();
        }
    };
    runUntilComplete(spin());
    // Events reach the listener a step after they are added: the call already under way
    // finishes, and the loop then waits before it asks the model again.
    EXPECT_EQ(seen, (Lines{"activity:round_1:done:Model decided the next step"}));
    // One requested segment shows that the loop stopped before asking the model again, although
    // the second segment was ready.
    EXPECT_EQ(driver->segmentsRequested, 1);
    EXPECT_FALSE(done);
    subscription->resume();
    runUntilComplete(spin());
    EXPECT_TRUE(done);
    EXPECT_EQ(seen.back(), "complete:ok");
    // Resuming continues from where the loop waited, so the finished call is not run a second
    // time.
    EXPECT_EQ(driver->submissions.size(), 1U);
}

// Cancelling has to reach into a function that is already running, not just stop the events:
// otherwise a slow call would go on working for a chat that no longer listens.
TEST_F(ToolLoopRunnerTest, CancellingDuringACallCancelsTheCall) {
    auto cancelled = std::make_shared<bool>(false);
    const auto fakeClock = clock;
    AiFunctionDefinition slow;
    slow.name = "slow";
    slow.parameters = Json::parse(R"({"type": "object"})");
    auto registry = std::make_shared<AiFunctionRegistry>(std::vector<AiFunctionEntry>{
        {slow, [fakeClock, cancelled](Json, AiCallContext context) -> Task<Json> {
             try {
                 co_await fakeClock->sleep(std::chrono::seconds(5), context.cancellation);
             } catch (const OperationCancelled&) {
                 *cancelled = true;
                 // The exception is passed on after it is noted. Swallowing it would lead to the
                 // co_return below, and the cancelled call would look like a success.
                 throw;
             }
             co_return Json::object({{"ok", true}});
         }}});
    driver->addSegment({F::call("slow"), F::done()});
    const AiToolLoopRunner runner(clock);
    auto stream = runner.run(driver,
                             std::make_shared<AiFunctionSet>(AiFunctionSet{
                                 registry, AiFunctionChoice::automatic, AiFunctionBudget{}, {}}),
                             0, "request");
    auto subscription = std::make_shared<StreamSubscription>();
    *subscription = stream.listen([subscription](LocalAiStreamEvent event) {
        // The first id belongs to the round, so call_2 is the slow call. Its running event arrives
        // while the handler sleeps, which is the moment this test needs.
        if (testing::describeEvent(event).starts_with("activity:call_2:running")) {
            subscription->cancel();
        }
    });
    runUntilComplete([]() -> Task<void> {
        for (int i = 0; i < 20; ++i) {
            co_await onMain();
        }
    }());
    EXPECT_TRUE(*cancelled);
    // A cancelled call submits nothing to the driver, not even an error.
    EXPECT_TRUE(driver->submissions.empty());
    EXPECT_EQ(clock->pendingSleeps(), 0U);
}

TEST_F(ToolLoopRunnerTest, CancellingTheListenerEndsTheRunQuietly) {
    AiFunctionBudget budget;
    driver->addSegment({F::text("a"), F::text("b"), F::done()});
    const AiToolLoopRunner runner(clock);
    auto stream = runner.run(driver, testing::loopTestSet(budget), 0, "request");
    std::vector<std::string> seen;
    auto subscription = std::make_shared<StreamSubscription>();
    *subscription = stream.listen([&seen, subscription](LocalAiStreamEvent event) {
        seen.push_back(testing::describeEvent(event));
        // Cancelling from inside the callback must take effect at once: the second text is already
        // scripted and must not be delivered.
        subscription->cancel();
    });
    // The result of this second run is not used. Collecting it keeps the main loop turning, so the
    // first run has the chance to deliver anything it still would.
    testing::collectRun(AiToolLoopRunner(clock).run(driver, nullptr, 0, ""));
    EXPECT_EQ(seen, (Lines{"text:a"}));
}

}  // namespace
}  // namespace kestrova::ai
