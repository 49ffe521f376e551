// The background review: when it is planned, the change log, the call summary and the message,
// and the stored trace.
#include <gtest/gtest.h>

#include "features/ai/harness/common/ai_recovery_field_error.h"
#include "features/ai/harness/review/ai_review.h"

namespace kestrova::ai {
namespace {

using Json = nlohmann::ordered_json;

// Builds a trace of `calls` successful searches whose query is the loop index as text, so a test
// can tell from a query which calls were kept: "20" belongs to the 21st call.
AiTurnTrace traceWith(int calls, bool wroteMemory = false, bool wroteSkill = false) {
    AiTurnTrace t;
    for (int i = 0; i < calls; ++i) {
        t.calls.push_back({"search", Json{{"query", std::to_string(i)}}, Json{{"ok", true}}});
    }
    t.wroteMemory = wroteMemory;
    t.wroteSkill = wroteSkill;
    return t;
}

TEST(ReviewTest, Plans) {
    AiReviewTracker tracker;
    // This turn made no calls and wrote memory itself, and nothing is planned for it. The next
    // turn under the same key made three calls and wrote nothing, so a memory review comes due
    // with those calls attached.
    auto plan = tracker.recordTurn("c", traceWith(0, true));
    EXPECT_FALSE(plan.memory);
    EXPECT_FALSE(plan.skills);
    EXPECT_FALSE(plan.trace);
    plan = tracker.recordTurn("c", traceWith(3));
    EXPECT_TRUE(plan.memory);
    ASSERT_TRUE(plan.trace);
    EXPECT_EQ(plan.trace->calls.size(), 3u);
    EXPECT_FALSE(tracker.recordTurn("c", traceWith(0, true)).skills);  // accumulated list emptied

    // Calls pile up only while skill reviews do not run: keep the newest 80.
    AiReviewTracker piling;
    // The queries run from "0" to "99". Dropping the oldest 20 leaves "20" at the front, and the
    // renamed last call shows that the newest end is the one kept.
    auto big = traceWith(100);
    big.calls.back().name = "last";
    const auto p = piling.recordTurn("d", big);
    ASSERT_EQ(p.trace->calls.size(), 80u);
    EXPECT_EQ(p.trace->calls.front().arguments["query"], "20");
    EXPECT_EQ(p.trace->calls.back().name, "last");

    AiReviewTracker managed;
    // Four calls would be material for a skill review, but a turn that already wrote a skill gets
    // none.
    EXPECT_FALSE(managed.recordTurn("e", traceWith(4, false, true)).skills);
}

TEST(ReviewTest, ChangeLogAndInstructions) {
    AiReviewChangeLog log;
    // Entries are trimmed before duplicates are dropped, so the first two become one detail. The
    // empty user entry below adds no detail, yet its target still counts as changed.
    log.memoryWritten("memory", {" Likes tea ", "Likes tea", "Runs daily"});
    log.memoryWritten("user", {""});
    log.skillChanged("create", "trip");
    // "Memory updated" is already among the changes and is not listed twice, while its detail is
    // still added. The 130 characters are cut to 119 plus the ellipsis, 120 in all.
    log.did("Memory updated", std::string(130, 'a'));
    EXPECT_EQ(log.changes(), (std::vector<std::string>{"Memory updated", "User profile updated",
                                                       "Skill created"}));
    ASSERT_EQ(log.details().size(), 4u);
    EXPECT_EQ(log.details()[0], "Remembered: Likes tea");
    EXPECT_EQ(log.details()[2], "Skill created: trip");
    EXPECT_EQ(log.details()[3], std::string(119, 'a') + "…");

    // Addresses are compared, not texts: the instructions are returned by reference, and each plan
    // must pick the very same string object.
    EXPECT_EQ(&AiReviewTexts::instructionFor({true, true, std::nullopt}),
              &AiReviewTexts::combinedInstruction());
    EXPECT_EQ(&AiReviewTexts::instructionFor({true, false, std::nullopt}),
              &AiReviewTexts::memoryInstruction());
    const auto message = AiReviewTexts::reviewMessage({}, {true, false, std::nullopt}, {"memory"});
    EXPECT_TRUE(message.starts_with("Review the user's latest message"));
    EXPECT_TRUE(message.ends_with(
        "In this review you can only call these tools: memory. Your reply is not shown to the "
        "user."));
}

TEST(ReviewTest, CallSummary) {
    AiTurnTrace t;
    // The dumped arguments are 312 characters long, so the summary cuts them at 300 and adds an
    // ellipsis. The double space and the line break in the error each become one space, which
    // keeps a call on one line.
    t.calls.push_back({"read", Json{{"path", std::string(301, 'p')}},
                       Json{{"ok", false}, {"error", "no  such\nnote"}}});
    t.calls.push_back(
        {"calculate", Json{{"expression", "1+1"}}, Json{{"ok", true}, {"result", 2}}});
    const auto summary = AiReviewTexts::callSummary(t);
    const auto args = Json{{"path", std::string(301, 'p')}}.dump();
    EXPECT_EQ(summary, "1. read(" + args.substr(0, 300) + "…) → failed: no such note\n" +
                           "2. calculate({\"expression\":\"1+1\"}) → 2");
    AiTurnTrace many;
    // Long results use up the room of the summary: 19 of the 30 calls are listed and the closing
    // line counts the other 11.
    for (int i = 0; i < 30; ++i) {
        many.calls.push_back({"read", Json::object(), Json{{"result", std::string(700, 'x')}}});
    }
    EXPECT_TRUE(AiReviewTexts::callSummary(many).ends_with("… 11 more calls."));
    // The byte 0xff is not valid UTF-8, and the JSON library's dump() throws on it by default. The
    // arguments then shrink to a lone ellipsis.
    EXPECT_EQ(AiReviewTexts::compactArguments(Json{{"a", "\xff"}}), "…");
}

TEST(ReviewTest, TraceJson) {
    const auto t = traceWith(2, true);
    const auto read = AiTurnTrace::fromJson(t.toJson());
    EXPECT_EQ(read.calls, t.calls);
    EXPECT_TRUE(read.wroteMemory);
    auto bad = t.toJson();
    // A result must be an object. The error names the path of the field without the index of the
    // call.
    bad["calls"][1]["result"] = "text";
    try {
        AiTurnTrace::fromJson(bad);
        ADD_FAILURE();
    } catch (const AiRecoveryFieldError& e) {
        EXPECT_STREQ(e.what(), "Invalid AI recovery field: trace.call.result.");
    }
    bad = t.toJson();
    // A missing flag is an error and is not read as false.
    bad.erase("wroteSkill");
    EXPECT_THROW(AiTurnTrace::fromJson(bad), AiRecoveryFieldError);
}

}  // namespace
}  // namespace kestrova::ai
