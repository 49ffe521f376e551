// Runner checkpoints: saved at every phase, each one restored into a new run continues exactly
// as the first run did; a round resumed mid-way asks for no segment first; bad states fail.
#include <gtest/gtest.h>

#include <set>

#include "ai_harness/kit/fake_loop_clock.h"
#include "ai_harness/kit/fake_tool_loop_driver.h"
#include "ai_harness/kit/loop_events.h"
#include "ai_harness/kit/loop_fixture.h"
#include "features/ai/harness/services/ai_tool_loop_run.h"

namespace kestrova::ai {
namespace {

using testing::FakeToolLoopDriver;
using F = FakeToolLoopDriver;
using Lines = std::vector<std::string>;

// segmentsRequested is the driver's request count at the moment of saving. It doubles as the index
// of the first script segment not yet consumed, so a resumed driver knows where to start.
struct Saved {
    std::string phase;
    Json checkpoint;
    int segmentsRequested = 0;
};

// Four tool calls over two rounds, then a plain answer. Round one puts a model-backed summarize
// between two lookups, so the order of execution differs from the order of the calls; the ids p1
// to p3 tell them apart.
std::vector<std::vector<AiSegmentEvent>> script() {
    return {
        {F::text("Looking. "), F::call("lookup", Json::object({{"query", "a"}}), "p1"),
         F::call("summarize", Json::object({{"path", "A"}}), "p2"),
         F::call("lookup", Json::object({{"query", "b"}}), "p3"), F::done()},
        {F::call("lookup", Json::object({{"query", "c"}})), F::done()},
        {F::text("All done."), F::done()},
    };
}

std::shared_ptr<FakeToolLoopDriver> scriptedDriver(std::size_t fromSegment) {
    auto driver = std::make_shared<FakeToolLoopDriver>();
    const auto segments = script();
    // A start of 1 queues the last two segments; a start of 3 queues none.
    for (std::size_t i = fromSegment; i < segments.size(); ++i) {
        driver->addSegment(segments[i]);
    }
    // Queued whatever the start segment is, since summarize may still be pending in the restored
    // state.
    driver->addUtilityResult(AiUtilityGenerationResult{"summary of A", {}});
    return driver;
}

std::shared_ptr<const AiFunctionSet> functionSet() {
    AiFunctionBudget budget;
    budget.contextWindowTokens = 50000;
    budget.reviewEveryCalls = 3;
    return testing::loopTestSet(budget);
}

TEST(RunnerCheckpointTest, EveryPhaseResumesIntoTheSameContinuation) {
    const auto clock = std::make_shared<testing::FakeLoopClock>();
    const auto driver = scriptedDriver(0);
    auto saved = std::make_shared<std::vector<Saved>>();
    AiToolLoopRunOptions options;
    options.onCheckpoint = [saved, driver](std::string phase, Json checkpoint) -> Task<void> {
        // The count is read at each save; read after the run, it would be the final value for
        // every entry.
        saved->push_back(Saved{std::move(phase), std::move(checkpoint), driver->segmentsRequested});
        co_return;
    };
    const AiToolLoopRunner runner(clock);
    const testing::CollectedRun first =
        testing::collectRun(runner.run(driver, functionSet(), 0, "request", options));
    ASSERT_EQ(first.errorText(), "");
    const Lines all = first.lines();
    ASSERT_EQ(all.back(), "complete:ok");

    std::set<std::string> phases;
    for (const auto& entry : *saved) {
        phases.insert(entry.phase);
    }
    // The set ignores order and repeats but is compared whole, so a missing phase fails here and
    // so does a new one.
    EXPECT_EQ(phases, (std::set<std::string>{"model_pending", "tool_pending", "tool_running",
                                             "completed"}));
    const auto running = std::find_if(saved->begin(), saved->end(),
                                      [](const Saved& s) { return s.phase == "tool_running"; });
    // p1 is still first in pendingCalls while it is the active call. It leaves the list once it is
    // answered, so a run restored at this point can execute it again.
    EXPECT_EQ(running->checkpoint["activeCall"]["name"], "lookup");
    EXPECT_EQ(running->checkpoint["pendingCalls"][0]["providerCallId"], "p1");

    // Each checkpoint (but the last) restored into a new run: the new run emits its usage event
    // and then exactly what the first run emitted after that checkpoint.
    for (std::size_t i = 0; i + 1 < saved->size(); ++i) {
        const Saved& at = (*saved)[i];
        // A checkpoint saved during round one has a count of 1, so its driver starts with the
        // lookup for c. Starting at 0 would offer round one a second time.
        const auto resumedDriver = scriptedDriver(static_cast<std::size_t>(at.segmentsRequested));
        AiToolLoopRunOptions resume;
        resume.resumeState = at.checkpoint;
        const testing::CollectedRun again = testing::collectRun(
            AiToolLoopRunner(clock).run(resumedDriver, functionSet(), 0, "request", resume));
        ASSERT_EQ(again.errorText(), "") << at.phase << " #" << i;
        Lines resumed = again.lines();
        ASSERT_FALSE(resumed.empty());
        EXPECT_TRUE(resumed.front().starts_with("usage:")) << at.phase;
        resumed.erase(resumed.begin());
        // Guards the unsigned subtraction below, which would wrap to a huge offset if the resumed
        // run had more lines than the first.
        ASSERT_LE(resumed.size(), all.size());
        // The two runs are aligned from the end: with 20 lines in the first run and 6 after the
        // restore, index 14 onwards must match.
        const std::size_t before = all.size() - resumed.size();
        EXPECT_EQ(resumed, Lines(all.begin() + static_cast<long>(before), all.end()))
            << at.phase << " #" << i;
        // The resumed driver is a fresh object, so the run has to pass the restored flag on to it.
        // Equality also catches tool use being ended when the checkpoint does not say so.
        EXPECT_EQ(resumedDriver->toolUseEnded,
                  at.checkpoint["finalAttemptAfterBudget"].get<bool>());
    }
}

TEST(RunnerCheckpointTest, AMidRoundCheckpointFinishesTheRoundBeforeAskingTheModel) {
    const auto clock = std::make_shared<testing::FakeLoopClock>();
    const auto driver = scriptedDriver(0);
    auto saved = std::make_shared<std::vector<Saved>>();
    AiToolLoopRunOptions options;
    options.onCheckpoint = [saved](std::string phase, Json checkpoint) -> Task<void> {
        // The count stays 0 because this test picks its resume segment by hand.
        saved->push_back(Saved{std::move(phase), std::move(checkpoint), 0});
        co_return;
    };
    testing::collectRun(AiToolLoopRunner(clock).run(driver, functionSet(), 0, "request", options));
    // The "tool_pending" right after the first answered call of round one.
    const auto mid = std::find_if(saved->begin(), saved->end(), [](const Saved& s) {
        return s.phase == "tool_pending" && s.checkpoint["toolCalls"] == 1;
    });
    // Stops the test before an end iterator could be dereferenced.
    ASSERT_NE(mid, saved->end());
    // Three calls less the answered p1 leave p2 and p3.
    EXPECT_EQ(mid->checkpoint["pendingCalls"].size(), 2U);

    // Segment 0 already lives in the checkpoint as pending calls. If the model were asked too
    // early, the first segment here would bring in the lookup for c ahead of the unfinished round.
    const auto resumedDriver = scriptedDriver(1);
    AiToolLoopRunOptions resume;
    resume.resumeState = mid->checkpoint;
    const auto again = testing::collectRun(
        AiToolLoopRunner(clock).run(resumedDriver, functionSet(), 0, "request", resume));
    const Lines lines = again.lines({"activity:"});
    ASSERT_GE(lines.size(), 3U);
    // Plain before model-backed: lookup b, then summarize A; no round line comes first.
    EXPECT_EQ(lines[0], "activity:call_3:running:lookup…");
    // p3 runs before p2 although the model asked for p2 first. Its activity id is call_3 even
    // though it is the second call to run, so the id follows the place in the round.
    EXPECT_EQ(resumedDriver->submissions[0].call.arguments["query"], "b");
    EXPECT_EQ(resumedDriver->submissions[0].providerCallId, "p3");
    EXPECT_EQ(resumedDriver->submissions[1].call.name, "summarize");
}

TEST(RunnerCheckpointTest, RestoreChecksVersionAndFields) {
    AiToolLoopState state;
    state.toolCalls = 2;
    // Gives the guard a history of two identical calls. The third, made on the restored state
    // below, must be refused, which works only if the history survives encoding.
    state.guard.refuseRepeat("lookup", Json::object());
    state.guard.refuseRepeat("lookup", Json::object());
    // An answered call loses its provider id on restore, while the pending call below keeps its
    // own.
    state.liveResults.push_back(AiSubmittedToolResult{
        0, AiFunctionCall{"lookup", Json::object(), "id"}, Json::object(), 1});
    state.pendingCalls.push_back(AiFunctionCall{"lookup", Json::object(), "kept"});
    // 1234 is the elapsed active time in milliseconds. Restore hands it back as its return value
    // and fills the state through the reference.
    Json checkpoint = encodeRunnerCheckpoint(state, 1234, std::nullopt);
    // Json keeps insertion order, so this pins the version as the first key written; sorted keys
    // would put toolCalls ahead of it.
    EXPECT_EQ(checkpoint.begin().key(), "version");

    AiToolLoopState restored;
    EXPECT_EQ(restoreRunnerCheckpoint(checkpoint, restored), std::chrono::milliseconds(1234));
    EXPECT_EQ(restored.toolCalls, 2);
    EXPECT_EQ(restored.liveResults[0].call.providerCallId, std::nullopt);
    EXPECT_EQ(restored.pendingCalls[0].providerCallId, "kept");
    EXPECT_TRUE(restored.guard.refuseRepeat("lookup", Json::object()));

    // These three keys may be absent. The review default is 50 and not the 3 from functionSet(),
    // because restore is given no budget.
    Json optional = checkpoint;
    optional.erase("activeElapsedMs");
    optional.erase("nextReviewAt");
    optional.erase("askedAfterReasoningCap");
    AiToolLoopState defaults;
    EXPECT_EQ(restoreRunnerCheckpoint(optional, defaults), std::chrono::milliseconds(0));
    EXPECT_EQ(defaults.nextReviewAt, 50);
    EXPECT_FALSE(defaults.askedAfterReasoningCap);

    Json mistyped = checkpoint;
    // A number written as a string is rejected, not converted.
    mistyped["toolRounds"] = "2";
    AiToolLoopState bad;
    EXPECT_THROW(restoreRunnerCheckpoint(mistyped, bad), std::invalid_argument);

    Json version2 = checkpoint;
    // Everything but the version stays valid, so no other field can cause the failure.
    version2["version"] = 2;
    const auto clock = std::make_shared<testing::FakeLoopClock>();
    const auto driver = std::make_shared<FakeToolLoopDriver>();
    AiToolLoopRunOptions resume;
    resume.resumeState = version2;
    const auto run = testing::collectRun(
        AiToolLoopRunner(clock).run(driver, functionSet(), 0, "request", resume));
    // The rejection arrives as the run's error text, ahead of any event and of the first segment
    // request.
    EXPECT_EQ(run.errorText(), "Unsupported tool runner checkpoint version.");
    EXPECT_TRUE(run.events.empty());
    EXPECT_EQ(driver->segmentsRequested, 0);
}

}  // namespace
}  // namespace kestrova::ai
