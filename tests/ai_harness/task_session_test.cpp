// Task sessions: the orchestrator's changes to progress lines and states, and the stored form.
#include <gtest/gtest.h>

#include "features/ai/harness/common/ai_recovery_field_error.h"
#include "features/ai/harness/tasks/ai_task_session.h"
#include "features/ai/harness/tasks/ai_task_session_notifier.h"

namespace kestrova::ai {
namespace {

using Json = nlohmann::ordered_json;
using S = AiTaskState;
using I = AiProgressItemState;

// Gives the orchestrator a fixed id and a clock that moves one second at each reading, so every
// run sees the same, strictly rising times. The first reading is 10:00:01, because the clock
// advances before it returns. The lambda works on the fixture's own `now`, so the orchestrator
// must not outlive the fixture.
class TaskSessionTest : public ::testing::Test {
  protected:
    DateTime now = DateTime::utcFrom(2026, 5, 1, 10);
    AiTaskOrchestrator orchestrator{[] { return std::string("id-1"); },
                                    [this] {
                                        now = now.add(std::chrono::seconds(1));
                                        return now;
                                    }};
};

TEST_F(TaskSessionTest, TransitionsAndLines) {
    auto s = orchestrator.start("chat-1", "  summarize my trip  ");
    EXPECT_EQ(s.userRequest, "summarize my trip");
    ASSERT_EQ(s.progressItems.size(), 1u);
    EXPECT_EQ(s.progressItems[0].message, "Understanding your request");
    EXPECT_EQ(s.progressItems[0].state, I::running);

    // An unknown key appends a line, so "tool_1" lands at index 1, behind the line `start` made.
    // The later checks on `progressItems[1]` rely on that place.
    s = orchestrator.updateItem(s, "tool_1", "Searching", I::running, "q",
                                AiActivityLine{"search", "search", "trip", 12, {}, {"a"}});
    // A transition closes the lines still running before it adds its own, which is why both
    // earlier lines read done afterwards.
    s = orchestrator.transition(s, S::synthesizingDraft, "Generating reply", I::running);
    EXPECT_EQ(s.progressItems[0].state, I::done);
    EXPECT_EQ(s.progressItems[1].state, I::done);
    EXPECT_EQ(s.progressItems[2].key, "synthesizing_draft");
    // Entering the same state again reuses its line, found by the key "synthesizing_draft": the
    // message changes and the count stays at 3.
    s = orchestrator.transition(s, S::synthesizingDraft, "Still generating", I::running);
    EXPECT_EQ(s.progressItems.size(), 3u);
    EXPECT_EQ(s.progressItems[2].message, "Still generating");

    s = orchestrator.transition(s, S::done, "Done", I::done);
    EXPECT_TRUE(s.completedAt);
    // Leaving `done` for a working state clears `completedAt`, so a resumed task doesn't look
    // finished.
    s = orchestrator.transition(s, S::retrievingCandidates, "Again", I::running);
    EXPECT_FALSE(s.completedAt);

    // The trimmed message is stored twice, as the session's failure and as the text of the last
    // line.
    const auto failed = orchestrator.fail(s, "  model crashed ");
    EXPECT_EQ(failed.failureMessage, "model crashed");
    EXPECT_EQ(failed.progressItems.back().message, "model crashed");
    // Cancelling replaces the last line's text but keeps the earlier `failureMessage`, so the
    // reason for the failure survives. The line itself ends as failed, while the session ends as
    // cancelled.
    const auto cancelled = orchestrator.cancel(failed);
    EXPECT_EQ(cancelled.state, S::cancelled);
    EXPECT_EQ(cancelled.failureMessage, "model crashed");
    EXPECT_EQ(cancelled.progressItems.back().message, "Stopped before completion");
    EXPECT_EQ(cancelled.progressItems.back().state, I::failed);

    const auto view = AiActivityLineView::fromProgressItem(s.progressItems[1]);
    EXPECT_EQ(view.tool, "search");
    EXPECT_EQ(view.notes, std::vector<std::string>{"a"});
    EXPECT_EQ(randomUuid().size(), 36u);
    // Index 14 follows 8 digits, a hyphen, 4 digits and another hyphen; it holds the version, and
    // 4 marks a random UUID.
    EXPECT_EQ(randomUuid()[14], '4');
}

TEST_F(TaskSessionTest, JsonRoundTripAndErrors) {
    auto s = orchestrator.start("chat-1", "x");
    // This line has a text but no elapsed time and no notes. Empty notes are left out of the JSON,
    // and reading must restore them as empty for the round trip to compare equal.
    s = orchestrator.updateItem(s, "tool_1", "Searching", I::running, std::nullopt,
                                AiActivityLine{"search", "search", "trip", std::nullopt, "e", {}});
    s.retryCounters[S::retrievingCandidates] = 2;
    s = orchestrator.transition(s, S::done, "Done", I::done);
    const auto json = AiTaskSession::toJson(s);
    EXPECT_EQ(json["task"]["state"], "done");
    EXPECT_FALSE(json["task"]["progressItems"][1]["line"].contains("notes"));
    EXPECT_EQ(AiTaskSession::fromJson(json), s);
    // Going through text as well catches values that survive in memory but change when they are
    // printed and parsed.
    EXPECT_EQ(AiTaskSession::fromJson(Json::parse(json.dump())), s);
    EXPECT_EQ(AiTaskSession::fromJson(AiTaskSession::toJson(std::nullopt)), std::nullopt);

    struct Case {
        std::function<void(Json&)> change;
        const char* path;
    };
    // Each change spoils one field, and `path` is what the error must report. A retry counter can
    // fail in two ways: "done" with -1 is a bad count, while "parsing_request" is no known state.
    // "Running" fails on its capital letter, so stored names are case-sensitive.
    const Case cases[] = {
        {[](Json& j) { j["version"] = 2; }, "working.version"},
        {[](Json& j) { j["task"]["retryCounters"]["done"] = -1; }, "retry.count"},
        {[](Json& j) { j["task"]["retryCounters"]["parsing_request"] = 1; }, "retry.state"},
        {[](Json& j) { j["task"]["state"] = "parsing_request"; }, "state"},
        {[](Json& j) { j["task"]["progressItems"][0]["state"] = "Running"; }, "progress.state"},
        {[](Json& j) { j["task"]["progressItems"][1]["line"]["elapsedMs"] = "1"; }, "elapsedMs"},
        {[](Json& j) { j["task"]["selectedWindowIds"] = Json::array({1}); }, "selectedWindowIds"},
        {[](Json& j) { j["task"]["createdAt"] = "soon"; }, "createdAt"},
        {[](Json& j) { j["task"] = 3; }, "task"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one fault from hiding the next.
        auto broken = json;
        c.change(broken);
        try {
            AiTaskSession::fromJson(broken);
            ADD_FAILURE() << c.path;
        } catch (const AiRecoveryFieldError& e) {
            EXPECT_EQ(e.path(), c.path);
        }
    }
    // `line` and `updatedAt` may be missing from a stored item; they read as empty instead of
    // raising an error.
    auto bare = json;
    bare["task"]["progressItems"][0].erase("line");
    bare["task"]["progressItems"][0].erase("updatedAt");
    const auto read = AiTaskSession::fromJson(bare);
    EXPECT_FALSE(read->progressItems[0].line);
    EXPECT_FALSE(read->progressItems[0].updatedAt);
}

TEST_F(TaskSessionTest, NotifierPublishesEveryChange) {
    int published = 0;
    AiTaskSessionNotifier notifier(orchestrator, [&](const auto&) { ++published; });
    // Without a session there is nothing to change, so these calls are ignored and the callback
    // stays silent.
    notifier.transition(S::done, "ignored", I::done);  // no session yet
    notifier.cancel();
    EXPECT_EQ(published, 0);
    notifier.start("chat", "hi");
    notifier.transition(S::synthesizingDraft, "Generating reply", I::running);
    notifier.fail("broke");
    // One publication each for `start`, `transition` and `fail`; the two ignored calls add none.
    EXPECT_EQ(published, 3);
    EXPECT_EQ(notifier.value()->state, S::failed);
    // Restoring nothing drops the current session, even a failed one.
    notifier.restore(std::nullopt);
    EXPECT_FALSE(notifier.value());
}

}  // namespace
}  // namespace kestrova::ai
