// Saved-run recovery across a restart: two instances over one database file and a fake cloud
// service with durable recovery.
#include <gtest/gtest.h>

#include "ai_run_coordination/run_rig.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_chats.h"

namespace kestrova::ai::testing {
namespace {

class RecoveryTest : public ::testing::Test {
  protected:
    kestrova::testing::TempDir dir;
    std::filesystem::path file = dir.path() / "app.db";

    std::string replyStatus(RunRig& rig, std::int64_t id) {
        return rig.text("SELECT status FROM ai_chat_messages WHERE id = " + std::to_string(id));
    }
    std::string checkpointStatus(RunRig& rig, const std::string& conversation) {
        return rig.text("SELECT status FROM ai_turn_checkpoints WHERE conversation_id = '" +
                        conversation + "'");
    }
};

TEST_F(RecoveryTest, AReplyCutOffAtExitResumesAtTheNextStart) {
    std::string conversation;
    {
        RunRig first(file);
        auto coordinator = first.start();
        first.replies->hold = true;
        auto composer = coordinator->current();
        runUntilComplete(composer->setChatModel(cloudModelId()));
        spawn(composer->submit("Plan the trip"), "test send");
        ASSERT_TRUE(first.settle([&] { return composer->isGenerating(); }));
        conversation = *composer->conversationId();
        runUntilComplete(coordinator->releaseAllRunsWithin());
        first.saveCloudSettings(conversation);
    }
    RunRig second(file);
    second.saveCloudSettings(conversation);
    auto coordinator = second.start();
    ASSERT_TRUE(second.settle([&] {
        return second.replies->resumed == 1 &&
               checkpointStatus(second, conversation) == "completed";
    }));
    EXPECT_EQ(second.text("SELECT content FROM ai_chat_messages WHERE conversation_id = '" +
                          conversation + "' AND role = 'assistant'"),
              "Answer");
}

TEST_F(RecoveryTest, UnsafeOrRefusedRunsAreMarkedWithTheirReasons) {
    struct Case {
        const char* name;
        SeededRun run;
        std::string notice;
        std::string status;
    };
    const Case cases[] = {
        {"tool",
         {.conversationId = "tool", .phase = "tool_running"},
         "An action was interrupted. Check its result before starting a new request.",
         "needsAction"},
        {"generating",
         {.conversationId = "gen", .phase = "streaming"},
         "This reply was interrupted while generating. You can generate a new reply.",
         "needsAction"},
        {"on-device",
         {.conversationId = "local", .modelId = "gemma-4-e2b", .phase = std::nullopt},
         "This model cannot resume a saved reply. You can start a new reply.",
         "needsAction"},
        {"signed out",
         {.conversationId = "account", .accountId = "someone-else"},
         "Sign in to the account that started this reply to resume it.",
         "needsAction"},
        // Cut while the model wrote: no account makes it resume, so none is asked for.
        {"generating, signed out",
         {.conversationId = "gen-account", .phase = "streaming", .accountId = "someone-else"},
         "This reply was interrupted while generating. You can generate a new reply.",
         "needsAction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kestrova::testing::TempDir caseDir;
        RunRig rig(caseDir.path() / "app.db");
        const std::int64_t reply = rig.seed(c.run);
        if (c.run.modelId != cloudModelId()) {
            // The chat still uses the model the saved run used.
            AiChatModelSettings settings;
            settings.chatModelId = c.run.modelId;
            runUntilComplete(rig.settingsStore->save(c.run.conversationId, settings));
        }
        auto coordinator = rig.start();
        const auto controller = coordinator->controllerFor(c.run.conversationId);
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(rig.settle([&] { return controller->recoveryReason().has_value(); }));
        EXPECT_EQ(*controller->recoveryReason(), c.notice);
        EXPECT_EQ(checkpointStatus(rig, c.run.conversationId), c.status);
        EXPECT_EQ(replyStatus(rig, reply), "cancelled");
        EXPECT_EQ(rig.replies->resumed, 0);
    }
}

// The start's pass can come before the account is read: the saved reply then asks to sign in.
// Once the account is known the reply goes on as a start that had read it would have: a reply
// cut at a safe point resumes by itself, once, unless the user ended it meanwhile.
TEST_F(RecoveryTest, AReplyJudgedBeforeTheAccountWasReadGoesOnAsASignedInStartWouldOnceItIs) {
    const std::string signIn = "Sign in to the account that started this reply to resume it.";
    enum class Meanwhile { nothing, resumePressed, accountReadTwice, discarded, newQuestion };
    struct Case {
        const char* name;
        Meanwhile meanwhile;
        int resumed;
        const char* replyStatus;
    };
    const Case cases[] = {
        {"nothing", Meanwhile::nothing, 1, "complete"},
        // Pressed while the account was still unread: refused then, it goes on once.
        {"Resume pressed", Meanwhile::resumePressed, 1, "complete"},
        {"account read twice", Meanwhile::accountReadTwice, 1, "complete"},
        {"discarded", Meanwhile::discarded, 0, "cancelled"},
        {"a new question", Meanwhile::newQuestion, 0, "cancelled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kestrova::testing::TempDir caseDir;
        RunRig rig(caseDir.path() / "app.db");
        const std::int64_t reply = rig.seed({.conversationId = "late"});
        rig.account.reset();
        auto coordinator = rig.start();
        const auto controller = coordinator->controllerFor("late");
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(rig.settle([&] { return controller->recoveryReason().has_value(); }));
        EXPECT_EQ(*controller->recoveryReason(), signIn);
        EXPECT_EQ(checkpointStatus(rig, "late"), "needsAction");
        switch (c.meanwhile) {
            case Meanwhile::resumePressed:
                runUntilComplete(controller->resumePendingRun());
                EXPECT_EQ(controller->recoveryReason(), signIn);
                break;
            case Meanwhile::discarded:
                runUntilComplete(controller->discardPendingRecovery());
                break;
            case Meanwhile::newQuestion:
                runUntilComplete(controller->submit("Something else"));
                break;
            default:
                break;
        }
        rig.account = "user-1";
        coordinator->accountChanged();
        if (c.meanwhile == Meanwhile::accountReadTwice) {
            coordinator->accountChanged();
        }
        EXPECT_TRUE(rig.settle([&] {
            return replyStatus(rig, reply) == c.replyStatus && controller->isIdle();
        })) << replyStatus(rig, reply)
            << ": " << controller->recoveryReason().value_or("(none)");
        // Another change of the account finds nothing more to do.
        coordinator->accountChanged();
        rig.settle([&] { return false; }, 20);  // long enough for a second resume to show
        EXPECT_EQ(rig.replies->resumed, c.resumed);
        EXPECT_EQ(replyStatus(rig, reply), c.replyStatus);
        EXPECT_EQ(checkpointStatus(rig, "late").find("needsAction"), std::string::npos);
    }
}

// A reply a start would not resume by itself (one already waiting for the user) offers the plain
// Resume once the late account is read, as that start would have; a sign-out asks again, and the
// next start, signed in, offers Resume without the sign-in text.
TEST_F(RecoveryTest, AWaitingReplyJudgedBeforeTheAccountWasReadOffersResumeOnceItIs) {
    const std::string signIn = "Sign in to the account that started this reply to resume it.";
    const std::string ready = "This reply was interrupted. Its saved work is ready to resume.";
    std::int64_t reply = 0;
    {
        RunRig rig(file);
        reply = rig.seed({.conversationId = "late", .status = AiTurnCheckpointStatus::needsAction});
        rig.account.reset();
        auto coordinator = rig.start();
        const auto controller = coordinator->controllerFor("late");
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(rig.settle([&] { return controller->recoveryReason().has_value(); }));
        EXPECT_EQ(*controller->recoveryReason(), signIn);
        EXPECT_EQ(checkpointStatus(rig, "late"), "needsAction");

        rig.account = "user-1";
        coordinator->accountChanged();
        EXPECT_TRUE(rig.settle([&] { return controller->recoveryReason() == ready; }))
            << controller->recoveryReason().value_or("(none)");
        EXPECT_EQ(checkpointStatus(rig, "late"), "paused");
        // Signed out again: the reply asks for its account once more.
        rig.account.reset();
        coordinator->accountChanged();
        EXPECT_TRUE(rig.settle([&] { return controller->recoveryReason() == signIn; }))
            << controller->recoveryReason().value_or("(none)");
        EXPECT_EQ(checkpointStatus(rig, "late"), "needsAction");
        EXPECT_EQ(rig.replies->resumed, 0);
    }
    // The next start is signed in: the saved sign-in notice is not said again.
    RunRig next(file);
    next.saveCloudSettings("late");
    auto coordinator = next.start();
    const auto controller = coordinator->controllerFor("late");
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(next.settle([&] { return controller->recoveryReason().has_value(); }));
    EXPECT_EQ(*controller->recoveryReason(), ready);
    EXPECT_EQ(next.replies->resumed, 0);
    runUntilComplete(controller->resumePendingRun());
    EXPECT_EQ(next.replies->resumed, 1);
    EXPECT_EQ(replyStatus(next, reply), "complete");
    EXPECT_EQ(checkpointStatus(next, "late"), "completed");
}

// A reply that failed on a full disk is stored, once there is room, as a turn waiting for the
// user with the pause's reason: the next start says that reason again and its Resume answers it.
TEST_F(RecoveryTest, AReplyPausedOnAFullDiskSaysSoAtTheNextStartAndResumes) {
    const std::string paused =
        "This reply paused because its work could not be saved. Resume when storage is "
        "available.";
    RunRig rig(file);
    const std::int64_t reply =
        rig.seed({.conversationId = "full", .status = AiTurnCheckpointStatus::needsAction});
    rig.exec(
        "UPDATE ai_turn_checkpoints SET checkpoint_json = json_set(checkpoint_json, "
        "'$.runnerState.recoveryReason', '" +
        paused + "')");
    rig.exec("UPDATE ai_chat_messages SET status = 'cancelled' WHERE id = " +
             std::to_string(reply));
    auto coordinator = rig.start();
    const auto controller = coordinator->controllerFor("full");
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(rig.settle([&] { return controller->recoveryReason().has_value(); }));
    EXPECT_EQ(*controller->recoveryReason(), paused);
    EXPECT_EQ(checkpointStatus(rig, "full"), "needsAction");
    EXPECT_EQ(replyStatus(rig, reply), "cancelled");
    EXPECT_EQ(rig.replies->resumed, 0);
    runUntilComplete(controller->resumePendingRun());
    EXPECT_EQ(rig.replies->resumed, 1);
    EXPECT_EQ(replyStatus(rig, reply), "complete");
}

TEST_F(RecoveryTest, ANeedsActionRunWaitsForTheUserWhoCanResumeIt) {
    RunRig rig(file);
    const std::int64_t reply =
        rig.seed({.conversationId = "asks", .status = AiTurnCheckpointStatus::needsAction});
    auto coordinator = rig.start();
    const auto controller = coordinator->controllerFor("asks");
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(rig.settle([&] { return controller->recoveryReason().has_value(); }));
    EXPECT_EQ(*controller->recoveryReason(),
              "This reply was interrupted. Its saved work is ready to resume.");
    EXPECT_EQ(checkpointStatus(rig, "asks"), "paused");
    EXPECT_EQ(rig.replies->resumed, 0);

    runUntilComplete(controller->resumePendingRun());
    EXPECT_EQ(rig.replies->resumed, 1);
    EXPECT_EQ(replyStatus(rig, reply), "complete");
    EXPECT_EQ(checkpointStatus(rig, "asks"), "completed");
}

TEST_F(RecoveryTest, ALiveLeaseWaitsAndRetriesAtItsExpiry) {
    RunRig rig(file);
    const std::int64_t reply =
        rig.seed({.conversationId = "leased"}, std::string("other-session"), 400);
    auto coordinator = rig.start();
    const auto controller = coordinator->controllerFor("leased");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->recoveryReason(),
              "This reply is waiting for its previous session to end.");
    EXPECT_TRUE(controller->awaitingLease());
    const auto due = coordinator->leaseRetryDue("leased");
    ASSERT_TRUE(due);
    // expiry (~400 ms from the seed) + 50 ms on the timer clock.
    const auto now = mainLoopTimerSource()->now();
    EXPECT_GT(*due - now, std::chrono::milliseconds(50));
    EXPECT_LE(*due - now, std::chrono::milliseconds(450));
    EXPECT_EQ(rig.replies->resumed, 0);
    ASSERT_TRUE(rig.settle([&] { return rig.replies->resumed == 1; }));
    EXPECT_TRUE(rig.settle([&] { return replyStatus(rig, reply) == "complete"; }));
}

// A session killed mid-reply leaves its lease for two minutes. Where one process alone writes
// the profile, that lease belongs to nobody alive: the reply resumes at once, while a lease this
// process holds is still respected.
TEST_F(RecoveryTest, ALeaseLeftByAKilledSessionDoesNotHoldTheReplyWhenThisProcessWritesAlone) {
    RunRig rig(file);
    rig.soleWriter = true;
    const std::int64_t reply =
        rig.seed({.conversationId = "killed"}, std::string("killed-session"), 120000);
    rig.seed({.conversationId = "ours"});
    ASSERT_TRUE(runUntilComplete(rig.store->acquireLease("ours", "t-1", "live-executor")));
    auto coordinator = rig.start();
    const auto controller = coordinator->controllerFor("killed");
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->awaitingLease());
    EXPECT_FALSE(coordinator->leaseRetryDue("killed"));
    ASSERT_TRUE(rig.settle([&] { return replyStatus(rig, reply) == "complete"; }));
    EXPECT_TRUE(coordinator->controllerFor("ours")->awaitingLease());
    EXPECT_TRUE(coordinator->leaseRetryDue("ours"));
}

TEST_F(RecoveryTest, AnOrphanedStreamingRowIsStoppedBeforeRecovery) {
    RunRig rig(file);
    runUntilComplete(db::ensureAiChat(*rig.db, "crash", std::string("Crash")));
    const std::int64_t empty = runUntilComplete(db::insertAiChatMessage(
        *rig.db,
        {.conversationId = "crash", .role = "assistant", .content = "", .status = "streaming"}));
    const std::int64_t partial =
        runUntilComplete(db::insertAiChatMessage(*rig.db, {.conversationId = "crash",
                                                           .role = "assistant",
                                                           .content = "Half",
                                                           .status = "streaming"}));
    const std::int64_t saved = rig.seed({.conversationId = "kept", .phase = "tool_running"});
    rig.start();
    EXPECT_EQ(replyStatus(rig, empty), "cancelled");
    EXPECT_EQ(rig.text("SELECT content FROM ai_chat_messages WHERE id = " + std::to_string(empty)),
              "Stopped before completion.");
    EXPECT_EQ(
        rig.text("SELECT content FROM ai_chat_messages WHERE id = " + std::to_string(partial)),
        "Half");
    // A row with a saved run is left to recovery, which keeps its partial answer.
    EXPECT_EQ(rig.text("SELECT content FROM ai_chat_messages WHERE id = " + std::to_string(saved)),
              "Partial");
}

}  // namespace
}  // namespace kestrova::ai::testing
