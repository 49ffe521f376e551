// The run coordinator over a database file with a fake cloud reply service: which controller
// the panel shows, completions, unread marks and alerts, exit and forgetting a conversation.
#include <gtest/gtest.h>

#include "ai_run_coordination/run_rig.h"
#include "db/tables/ai_chats.h"

namespace kestrova::ai::testing {
namespace {

// Drives the run coordinator through a rig that stands in for its surroundings: a test seeds or
// starts conversations, acts on the coordinator, and then checks the controllers, what the rig
// recorded and the rows in the database file. The shared helper submits a message through the
// current composer and returns once the reply has begun streaming, so a test can act while a held
// reply is still running. Because it uses whichever composer is current, a test that wants a
// second conversation must first open a fresh chat. The rig's settle call waits for a condition,
// and several tests give it one that stays false to let late effects show up before they check for
// their absence.
class CoordinatorTest : public ::testing::Test {
  protected:
    kestrova::testing::TempDir dir;
    std::filesystem::path file = dir.path() / "app.db";

    // Sends a first message from the composer; the reply holds until stopped when `hold`.
    std::shared_ptr<AiChatSessionController> startReply(RunRig& rig, bool hold) {
        rig.replies->hold = hold;
        // Replaced on each call: a completer left over from an earlier reply would already be
        // completed and would end the wait below at once.
        rig.replies->streaming = Completer<>();
        auto composer = rig.coordinator->current();
        // The defaults are awaited first, so the model is picked on top of loaded settings.
        runUntilComplete(composer->defaultSettingsLoaded());
        AiChatModelSettings cloud;
        cloud.chatModelId = cloudModelId();
        runUntilComplete(composer->setChatModel(cloudModelId()));
        // Spawned rather than awaited, since a held reply does not finish until something stops
        // it.
        spawn(composer->submit("Plan the trip"), "test send");
        // On failure the last notice and the last diagnostic are printed, as the send runs
        // detached and has no caller to report to.
        EXPECT_TRUE(rig.settle([&] { return rig.replies->streaming.isCompleted(); }))
            << (rig.coordinator->lastNotice() ? rig.coordinator->lastNotice()->message : "")
            << (rig.diagnostics.empty() ? "" : rig.diagnostics.back());
        if (hold) {
            EXPECT_TRUE(rig.settle([&] { return composer->isGenerating(); }));
        }
        return composer;
    }
};

TEST_F(CoordinatorTest, OnlyTheNewestOpenInstalls) {
    RunRig rig(file);
    rig.seed({.conversationId = "a", .status = AiTurnCheckpointStatus::completed});
    rig.seed({.conversationId = "b", .turnId = "t-2", .status = AiTurnCheckpointStatus::completed});
    // Both are asked for while the first recovery pass still runs.
    auto coordinator = rig.start(false);
    int done = 0;
    // Starts out non-null, so the null expected below must have been written by the superseded
    // open.
    std::shared_ptr<AiChatSessionController> first = coordinator->current();
    std::shared_ptr<AiChatSessionController> shown;
    const auto open = [&](std::string id, std::shared_ptr<AiChatSessionController>& into) {
        // The lambda captures nothing and takes everything as parameters, because a coroutine
        // keeps its parameters but not the closure it was called on. The two references point at
        // locals of the test, which stay valid because the test waits for both opens to finish.
        spawn(
            [](std::shared_ptr<AiChatRunCoordinator> c, std::string conversation,
               std::shared_ptr<AiChatSessionController>& out, int& count) -> Task<void> {
                out = co_await c->openConversation(std::move(conversation));
                ++count;
            }(coordinator, std::move(id), into, done),
            "open");
    };
    open("a", first);
    open("b", shown);
    ASSERT_TRUE(rig.settle([&] { return done == 2; }));
    // The older request still completes, but with null instead of a controller, so a caller must
    // be ready for that result.
    EXPECT_EQ(first, nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(coordinator->current(), shown);
    EXPECT_EQ(shown->conversationId(), "b");
    EXPECT_TRUE(shown->conversationViewOpen());
}

TEST_F(CoordinatorTest, SensitiveChatGivesWayToAFreshChatWhileHidden) {
    RunRig rig(file);
    rig.seed({.conversationId = "plain", .status = AiTurnCheckpointStatus::completed});
    rig.seed(
        {.conversationId = "secret", .turnId = "t-2", .status = AiTurnCheckpointStatus::completed});
    // Set directly in the database before the coordinator starts, so the conversation is already
    // sensitive when it is opened.
    rig.exec("UPDATE ai_chats SET is_sensitive = 1 WHERE conversation_id = 'secret'");
    auto coordinator = rig.start();
    runUntilComplete(coordinator->openConversation(std::string("secret")));
    EXPECT_EQ(coordinator->current()->conversationId(), "secret");

    // The rig's answer changes before the coordinator is told, so a check made in response already
    // sees sensitive chats as hidden.
    rig.sensitiveHidden = true;
    coordinator->sensitiveAccessChanged(true);
    EXPECT_TRUE(rig.settle([&] { return !coordinator->current()->conversationId(); }));
    EXPECT_EQ(rig.handedOff, std::vector<std::string>{"secret"});

    // Opening the hidden conversation gives a usable controller without a conversation id, not
    // null and not an error.
    const auto opened = runUntilComplete(coordinator->openConversation(std::string("secret")));
    EXPECT_FALSE(opened->conversationId());
    runUntilComplete(coordinator->openConversation(std::string("plain")));
    coordinator->sensitiveAccessChanged(true);
    // The condition stays false, so this just gives a wrong switch time to happen. The plain chat
    // must survive the same signal that replaced the sensitive one.
    rig.settle([] { return false; }, 5);
    EXPECT_EQ(coordinator->current()->conversationId(), "plain");
}

TEST_F(CoordinatorTest, FreshChatReusesAnIdleComposerAndLeavesARunningOneRegistered) {
    RunRig rig(file);
    auto coordinator = rig.start();
    const auto composer = coordinator->current();
    // The composer has no conversation yet, so asking for a fresh chat returns the very same
    // object.
    EXPECT_EQ(runUntilComplete(coordinator->openConversation(std::nullopt)), composer);

    const auto running = startReply(rig, true);
    ASSERT_TRUE(running->conversationId());
    // Registered under its new conversation at its next change.
    EXPECT_EQ(coordinator->controllerFor(*running->conversationId()), running);
    // The running composer now has a conversation and cannot serve as the fresh one. A new
    // controller takes its place in the panel while the old reply goes on.
    const auto fresh = runUntilComplete(coordinator->openConversation(std::nullopt));
    EXPECT_NE(fresh, running);
    EXPECT_TRUE(running->isGenerating());
    // The held reply would not end by itself, so it is stopped before the rig goes away.
    runUntilComplete(running->stop());
}

TEST_F(CoordinatorTest, CompletionMarksUnreadOnlyWhenNotShownAndNeverForCancelled) {
    RunRig rig(file);
    auto coordinator = rig.start();
    // Its address is what counts here: it identifies the viewer, and the same address must be
    // passed to remove it again.
    const int viewer = 0;

    // Shown by a viewer: a completion and an announcement, no mark.
    auto shownRun = startReply(rig, true);
    const std::string shownId = *shownRun->conversationId();
    coordinator->setViewer(&viewer, shownId);
    rig.replies->hold = false;
    // Taken before the second reply starts, so a larger number later proves a new completion and
    // not an earlier one.
    const std::uint64_t before = coordinator->completionSequence();
    runUntilComplete(coordinator->openConversation(std::nullopt));
    auto other = startReply(rig, false);
    EXPECT_TRUE(rig.settle([&] { return coordinator->completionSequence() > before; }));
    // The first reply is still held, so the completion must belong to the second one, which has no
    // viewer and therefore gets the unread mark.
    EXPECT_EQ(coordinator->lastCompletion()->conversationId, *other->conversationId());
    EXPECT_TRUE(rig.settle([&] { return rig.unread->contains(*other->conversationId()); }));

    // The held one is stopped while shown: cancelled, no mark either way.
    runUntilComplete(shownRun->stop());
    coordinator->removeViewer(&viewer);
    rig.settle([] { return false; }, 5);
    EXPECT_FALSE(rig.unread->contains(shownId));
    EXPECT_EQ(rig.text("SELECT status FROM ai_chat_messages WHERE conversation_id = '" + shownId +
                       "' AND role = 'assistant'"),
              "cancelled");
}

TEST_F(CoordinatorTest, BackgroundReplyShowsOneNotificationWithTheComposedTexts) {
    RunRig rig(file);
    // Set before the coordinator starts, so the reply finishes with the app already in the
    // background.
    rig.lifecycle = AiAppLifecycle::paused;
    auto coordinator = rig.start();
    auto composer = startReply(rig, false);
    ASSERT_TRUE(rig.settle([&] { return !rig.notifications->shown.empty(); }));
    // Lets a possible second notification arrive before the count is checked.
    rig.settle([] { return false; }, 5);
    ASSERT_EQ(rig.notifications->shown.size(), 1U);
    EXPECT_EQ(rig.notifications->shown[0].conversationId, *composer->conversationId());
    // The title is the user's first message and the body is the text of the reply.
    EXPECT_EQ(rig.notifications->shown[0].title, "Plan the trip");
    EXPECT_EQ(rig.notifications->shown[0].body, "Answer");
}

TEST_F(CoordinatorTest, ExitLeavesARunningReplyUnfinishedWithItsLeaseReleased) {
    RunRig rig(file);
    auto coordinator = rig.start();
    auto running = startReply(rig, true);
    const std::string id = *running->conversationId();
    runUntilComplete(coordinator->releaseAllRunsWithin());
    EXPECT_TRUE(coordinator->isDisposed());
    const std::string where = " FROM ai_turn_checkpoints WHERE conversation_id = '" + id + "'";
    // The checkpoint stays "running" while its lease owner is cleared, and the last journal event
    // says the app closed. The turn is thus left open without an owner, instead of being recorded
    // as finished or cancelled.
    EXPECT_EQ(rig.text("SELECT status" + where), "running");
    EXPECT_EQ(rig.text("SELECT lease_owner_id" + where), "NULL");
    EXPECT_EQ(rig.text("SELECT json_extract(event_json, '$.kind') FROM ai_turn_journal WHERE "
                       "conversation_id = '" +
                       id + "' ORDER BY sequence DESC LIMIT 1"),
              "app_closed");
}

TEST_F(CoordinatorTest, ExitEndsWithinTheLimitWhenTheReleaseHangs) {
    RunRig rig(file);
    auto coordinator = rig.start();
    const std::string first = *startReply(rig, true)->conversationId();
    // Moves the panel to a fresh composer, so the second reply belongs to a different conversation
    // and two releases hang at exit.
    runUntilComplete(coordinator->openConversation(std::nullopt));
    const std::string second = *startReply(rig, true)->conversationId();
    rig.replies->hangRelease = true;
    const auto started = std::chrono::steady_clock::now();
    runUntilComplete(coordinator->releaseAllRunsWithin(std::chrono::milliseconds(300)));
    // The limit is 300 ms for the whole call, not for each run. The two-second bound leaves slack
    // for a slow machine and still catches a call that waits for the hung releases.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_NE(std::find(rig.diagnostics.begin(), rig.diagnostics.end(),
                        "Could not release AI runs on exit: timed out"),
              rig.diagnostics.end());
    // Both replies were saved for the next start although both releases hang.
    for (const std::string& id : {first, second}) {
        EXPECT_EQ(rig.text("SELECT json_extract(event_json, '$.kind') FROM ai_turn_journal WHERE "
                           "conversation_id = '" +
                           id + "' ORDER BY sequence DESC LIMIT 1"),
                  "app_closed")
            << id;
    }
    // Lets the hanging releases finish, so their tasks are not left waiting when the rig is
    // destroyed.
    rig.replies->hung.complete();
}

TEST_F(CoordinatorTest, ForgetDeletesTurnStateWithOrWithoutAController) {
    RunRig rig(file);
    rig.seed({.conversationId = "idle", .status = AiTurnCheckpointStatus::completed});
    auto coordinator = rig.start();
    // This conversation was seeded but not opened, so its turn state has to be deleted without a
    // controller's help.
    runUntilComplete(coordinator->forgetConversation("idle"));
    EXPECT_EQ(rig.number("SELECT COUNT(*) FROM ai_turn_checkpoints WHERE conversation_id = 'idle'"),
              0);

    auto running = startReply(rig, true);
    const std::string id = *running->conversationId();
    runUntilComplete(coordinator->forgetConversation(id));
    EXPECT_EQ(
        rig.number("SELECT COUNT(*) FROM ai_turn_checkpoints WHERE conversation_id = '" + id + "'"),
        0);
    EXPECT_EQ(
        rig.number("SELECT COUNT(*) FROM ai_turn_journal WHERE conversation_id = '" + id + "'"), 0);
    EXPECT_TRUE(running->isDisposed());
    EXPECT_EQ(coordinator->controllerFor(id), nullptr);
    // Forgetting removes the checkpoint and the journal but not the chat: the text received so far
    // stays in the assistant's message.
    EXPECT_EQ(rig.text("SELECT content FROM ai_chat_messages WHERE conversation_id = '" + id +
                       "' AND role = 'assistant'"),
              "Partial");
}

TEST_F(CoordinatorTest, ChatSyncTriggerMarksBothTablesOrStopsAtTheFirstFailure) {
    struct Case {
        bool allowed;
        std::optional<std::string> failing;
        std::vector<std::string> marked;
        bool logged;
    };
    // Three outcomes: with sync not allowed nothing is expected to be marked, with sync allowed
    // the chats table comes before the messages table, and a failure on the first table means the
    // second is not tried and a diagnostic is logged.
    const Case cases[] = {
        {false, std::nullopt, {}, false},
        {true, std::nullopt, {"ai_chats", "ai_chat_messages"}, false},
        {true, std::string("ai_chats"), {"ai_chats"}, true},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so no rows carry over from the case before.
        kestrova::testing::TempDir caseDir;
        RunRig rig(caseDir.path() / "app.db");
        std::vector<std::string> marked;
        rig.cloudSyncAllowed = [&] { return c.allowed; };
        rig.markTableChanged = [&](std::string table) -> Task<void> {
            // Recorded before the throw, so a failed attempt counts as an attempt in the list.
            marked.push_back(table);
            // An empty optional compares unequal to every table name, so cases without a failing
            // table do not throw.
            if (c.failing == table) {
                throw std::runtime_error("offline");
            }
            co_return;
        };
        rig.start();
        startReply(rig, false);
        // The result is ignored because the case without sync gives the condition nothing to wait
        // for.
        rig.settle([&] { return !marked.empty(); }, 50);
        // The first trigger is the user message's.
        const std::vector<std::string> first(
            marked.begin(), marked.begin() + std::min(marked.size(), c.marked.size()));
        // Just the leading entries are compared, since later triggers may append more: with four
        // recorded and two expected, the first two count. The smaller of both sizes keeps the
        // range inside the list.
        EXPECT_EQ(first, c.marked);
        const bool logged =
            std::find(rig.diagnostics.begin(), rig.diagnostics.end(),
                      "AI chat sync trigger failed (user-message-finished): offline") !=
            rig.diagnostics.end();
        EXPECT_EQ(logged, c.logged);
        if (c.failing) {
            EXPECT_EQ(marked.front(), "ai_chats");
            // A second entry may exist, but it has to be the chats table again from a later
            // trigger, because the failed trigger stopped before the messages table.
            EXPECT_TRUE(marked.size() < 2 || marked[1] != "ai_chat_messages");
        }
    }
}

}  // namespace
}  // namespace kestrova::ai::testing
