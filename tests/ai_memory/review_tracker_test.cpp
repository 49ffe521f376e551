/*
 * Checks when the tracker asks for a memory or skill review, both right after a turn and at
 * hand-off. Calls and turns are gathered per conversation id, and a plan that asks for a review
 * uses up what was gathered, so the order of the calls in each test matters.
 */
#include <gtest/gtest.h>

#include "features/ai/harness/memory/ai_review_tracker.h"

namespace kestrova::ai {
namespace {

using Json = nlohmann::ordered_json;

// Numbers the calls from 0 in "n", so a test can tell which of them were kept.
AiTurnTrace traceOf(int calls, bool wroteMemory = false, bool wroteSkill = false) {
    AiTurnTrace trace;
    for (int i = 0; i < calls; ++i) {
        trace.calls.push_back({"search", Json{{"n", i}}, Json::object()});
    }
    trace.wroteMemory = wroteMemory;
    trace.wroteSkill = wroteSkill;
    return trace;
}

TEST(ReviewTracker, AfterATurn) {
    AiReviewTracker tracker;
    // This turn wrote memory itself and made no calls, so there is nothing to review.
    auto plan = tracker.recordTurn("c", traceOf(0, true));
    EXPECT_FALSE(plan.memory);
    EXPECT_FALSE(plan.skills);
    EXPECT_FALSE(plan.trace);
    plan = tracker.recordTurn("c", traceOf(100));
    EXPECT_TRUE(plan.memory);
    ASSERT_TRUE(plan.skills);
    // Only the latest 80 of the 100 calls are kept, those with n from 20 to 99, hence 20 at the
    // front.
    ASSERT_EQ(plan.trace->calls.size(), 80u);
    EXPECT_EQ(plan.trace->calls.front().arguments["n"], 20);
    EXPECT_TRUE(plan.trace->decisions.empty());
    EXPECT_FALSE(plan.trace->wroteMemory || plan.trace->wroteSkill);
    // The plan took the calls. The conversation is still known, so its trace is present but empty,
    // unlike that of an id never recorded.
    EXPECT_EQ(tracker.traceFor("c")->calls.size(), 0u);
    // A turn that wrote a skill empties the gathered calls and adds none of its own.
    plan = tracker.recordTurn("c", traceOf(3, false, true));
    EXPECT_FALSE(plan.skills);
    EXPECT_TRUE(plan.memory);
}

TEST(ReviewTracker, AtHandOff) {
    AiReviewTracker tracker;
    EXPECT_FALSE(tracker.traceFor("none"));
    EXPECT_FALSE(tracker.planFor("none").memory);
    // Gather without the after-turn reviews taking the calls or resetting the count.
    tracker.skillCallsAfterTurn = 1000;
    // Both limits are far above the two turns and five calls recorded below, so only planFor() can
    // ask for a review.
    tracker.memoryTurnsAfterTurn = 1000;
    tracker.recordTurn("c", traceOf(4));
    auto plan = tracker.planFor("c");
    EXPECT_FALSE(plan.skills);
    EXPECT_FALSE(plan.memory);  // one turn without memory: not yet
    tracker.recordTurn("c", traceOf(1));
    // Two turns without memory and 4 + 1 calls are now enough for both reviews.
    plan = tracker.planFor("c");
    EXPECT_TRUE(plan.memory);
    ASSERT_TRUE(plan.skills);
    EXPECT_EQ(plan.trace->calls.size(), 5u);
    // The plan before this one cleared the counts and the calls, so asking again at once gives
    // nothing.
    plan = tracker.planFor("c");
    EXPECT_FALSE(plan.skills);
    EXPECT_FALSE(plan.memory);
}

}  // namespace
}  // namespace kestrova::ai
