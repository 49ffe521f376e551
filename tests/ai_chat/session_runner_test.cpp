// The controller driving the real reply runner: a sent message gets its reply row, the turn's
// checkpoint and journal, and a stop mid-stream keeps the partial text.
#include "engine_rig.h"
#include "features/ai/chat/application/ai_chat_runner_replies.h"
#include "session_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Puts the real runner in place of the scripted replies. The harness functions play the model, and
// the tests read the outcome from the rows, the checkpoint and the controller. Ports and engine
// share one executor id and one task session, so both sides speak of the same run and the same
// working card.
class SessionRunnerTest : public SessionTest {
  protected:
    SessionRunnerTest() {
        ports.executorId = "executor-1";
        ports.replies = std::make_shared<AiChatRunnerReplies>(engine.replies);
        ports.taskSession = [this](const std::string&) { return &session; };
    }
    // Looks again every millisecond until the harness has started. It has no limit of its own, so
    // it belongs after a submit that is expected to reach the model.
    Task<void> untilRunning() {
        while (!harnessRunning(*engine.rig)) {
            co_await delay(std::chrono::milliseconds(1));
        }
    }
    void discardThenAsk(bool byHand);
    // Runs a submit beside the test and reports its end. The controller and the text are taken by
    // value, so they live in the coroutine for as long as it is suspended. done is a plain
    // pointer: the caller has to await its future before the Completer goes out of scope.
    static Task<void> submitThenSignal(std::shared_ptr<AiChatSessionController> c, std::string text,
                                       Completer<>* done) {
        co_await c->submit(std::move(text));
        done->complete();
    }

    // The session is declared before the engine, whose callback returns its address. Members are
    // destroyed in reverse order, so the engine goes first.
    AiTaskSessionNotifier session{AiTaskOrchestrator()};
    EngineRigParts engine = makeEngineRig(db, checkpointStore, "executor-1",
                                          [this](const std::string&) { return &session; });
};

TEST_F(SessionRunnerTest, OneReplyFromItsRowToItsEnd) {
    auto c = make();
    std::vector<bool> generating;
    // Only changes are recorded, so repeated notifications with the same value add nothing. The
    // first entry is false because the controller already notifies before the reply starts
    // generating.
    c->addListener([&] {
        if (generating.empty() || generating.back() != c->isGenerating()) {
            generating.push_back(c->isGenerating());
        }
    });
    wait([&]() -> Task<void> {
        Completer<> done;
        // submit() returns only when the reply has ended, so it is spawned, not awaited. The test
        // can then feed the harness in the meantime.
        spawn(submitThenSignal(c, "hello", &done));
        co_await untilRunning();
        EXPECT_TRUE(c->isGenerating());
        harnessPrepared(*engine.rig);
        co_await delay(std::chrono::milliseconds(20));
        harnessText(*engine.rig, "Hi ");
        harnessText(*engine.rig, "there");
        harnessComplete(*engine.rig);
        co_await done.future();
    }());
    const std::string id = *c->conversationId();
    EXPECT_EQ(text("SELECT content FROM ai_chat_messages WHERE role = 'assistant'"), "Hi there");
    EXPECT_EQ(text("SELECT status FROM ai_chat_messages WHERE role = 'assistant'"), "complete");
    EXPECT_EQ(text("SELECT status FROM ai_turn_checkpoints WHERE conversation_id = '" + id + "'"),
              "completed");
    // A null column reads as the text "NULL" here. A finished turn must have given its lease back.
    EXPECT_EQ(text("SELECT lease_owner_id FROM ai_turn_checkpoints"), "NULL");
    EXPECT_GT(count("ai_turn_journal", "conversation_id = '" + id + "'"), 0);
    // A turn id is the controller's session key followed by a number. The first turn of this
    // controller ends in ":1".
    EXPECT_EQ(text("SELECT turn_id FROM ai_turn_checkpoints"), c->sessionKey() + ":1");
    EXPECT_FALSE(c->isGenerating());
    EXPECT_EQ(generating, (std::vector<bool>{false, true, false}));
}

TEST_F(SessionRunnerTest, TheModelsThinkingReachesTheControllerWhileItStreams) {
    auto c = make();
    std::vector<std::string> seen;
    c->addListener([&] {
        if (seen.empty() || seen.back() != c->thinkingText()) {
            seen.push_back(c->thinkingText());
        }
    });
    wait([&]() -> Task<void> {
        Completer<> done;
        spawn(submitThenSignal(c, "hello", &done));
        co_await untilRunning();
        harnessPrepared(*engine.rig);
        harnessThinking(*engine.rig, "  Weighing ");
        harnessThinking(*engine.rig, "the options  ");
        // The thinking arrives some time after it was sent, so the loop looks up to 2000 times
        // with a pause of a millisecond. If nothing comes, the check below fails and the test does
        // not hang.
        for (int i = 0; i < 2000 && c->thinkingText().empty(); ++i) {
            co_await delay(std::chrono::milliseconds(1));
        }
        // The two pieces are joined and then trimmed at the ends: "  Weighing " and "the options
        // " become "Weighing the options", with the inner space kept.
        EXPECT_EQ(c->thinkingText(), "Weighing the options");
        EXPECT_TRUE(c->isGenerating());
        harnessText(*engine.rig, "Done");
        harnessComplete(*engine.rig);
        co_await done.future();
    }());
    // Two entries mean that listeners saw neither a lone "Weighing" nor a return to empty text
    // when the reply ended.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "Weighing the options"}));
}

TEST_F(SessionRunnerTest, StopMidStreamKeepsThePartialText) {
    auto c = make();
    wait([&]() -> Task<void> {
        Completer<> done;
        spawn(submitThenSignal(c, "hello", &done));
        co_await untilRunning();
        harnessPrepared(*engine.rig);
        co_await delay(std::chrono::milliseconds(20));
        harnessText(*engine.rig, "Half");
        // The pause gives "Half" time to get through the runner. Without it the stop could come
        // first and leave nothing to keep.
        co_await delay(std::chrono::milliseconds(20));
        co_await c->stop();
        // The harness ends without a completion, as a stopped model does. Only then can the
        // spawned submit finish.
        harnessEnd(*engine.rig);
        co_await done.future();
    }());
    const std::string id = *c->conversationId();
    EXPECT_EQ(text("SELECT content FROM ai_chat_messages WHERE role = 'assistant'"), "Half");
    EXPECT_EQ(text("SELECT status FROM ai_chat_messages WHERE role = 'assistant'"), "cancelled");
    EXPECT_EQ(text("SELECT status FROM ai_turn_checkpoints WHERE conversation_id = '" + id + "'"),
              "cancelled");
    EXPECT_EQ(text("SELECT lease_owner_id FROM ai_turn_checkpoints"), "NULL");
    EXPECT_FALSE(c->isGenerating());
    // A reply the user stopped is finished. It must not come back as an interrupted one to be
    // resumed.
    EXPECT_FALSE(c->pendingRecovery());
}

// A stop (or a second question, which stops) while the reply is still being prepared: the row
// ends stopped, the working card says so, no model runs, and the conversation is free again.
class SessionRunnerStopTest : public SessionRunnerTest,
                              public ::testing::WithParamInterface<PreparationStep> {};

TEST_P(SessionRunnerStopTest, AStopWhileTheReplyIsPreparedEndsItStopped) {
    auto c = make();
    // The hold is set before the submit, otherwise the preparation could pass the step before the
    // test looks.
    holdPreparation(*engine.rig, GetParam());
    bool ended = false;
    wait([&]() -> Task<void> {
        Completer<> done;
        // The lambda captures nothing and takes its state as parameters, because captures would
        // vanish with the temporary closure while the coroutine is still suspended. The Completer
        // is copied in, and completing the copy wakes the original's future.
        spawn([](std::shared_ptr<AiChatSessionController> c, Completer<> done,
                 bool* ended) -> Task<void> {
            co_await c->submit("hello");
            *ended = true;
            done.complete();
        }(c, done, &ended));
        while (!preparationHeld(*engine.rig)) {
            co_await delay(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(c->isGenerating());
        // The stop comes while the step is still held, and the release follows it. The preparation
        // therefore carries on in a turn that has already been stopped.
        co_await c->stop();
        releasePreparation(*engine.rig);
        // A harness started on a stopped pipeline ends at once, empty.
        while (!ended && !harnessRunning(*engine.rig)) {
            co_await delay(std::chrono::milliseconds(1));
        }
        if (harnessRunning(*engine.rig)) {
            harnessEnd(*engine.rig);
        }
        co_await done.future();
    }());
    EXPECT_EQ(text("SELECT status FROM ai_chat_messages WHERE role = 'assistant'"), "cancelled");
    EXPECT_EQ(text("SELECT content FROM ai_chat_messages WHERE role = 'assistant'"),
              "Stopped before completion.");
    ASSERT_TRUE(session.value());
    EXPECT_EQ(session.value()->state, AiTaskState::cancelled);
    EXPECT_FALSE(harnessRunning(*engine.rig));
    EXPECT_TRUE(c->isIdle());
    // A run left registered would keep the conversation busy for the next question.
    EXPECT_FALSE(runsRegistered(*engine.rig));
    EXPECT_FALSE(c->pendingRecovery());
}

INSTANTIATE_TEST_SUITE_P(Steps, SessionRunnerStopTest,
                         ::testing::Values(PreparationStep::model, PreparationStep::scope,
                                           PreparationStep::assembly),
                         [](const ::testing::TestParamInfo<PreparationStep>& info) {
                             // The returned string becomes the last part of the test's name.
                             // GoogleTest accepts only letters, digits and underscores there and
                             // no empty or repeated names, so a new step in the list above needs
                             // its own case.
                             switch (info.param) {
                                 case PreparationStep::model:
                                     return std::string("ChoosingTheModel");
                                 case PreparationStep::scope:
                                     return std::string("ReadingThePrivacyScope");
                                 case PreparationStep::assembly:
                                     return std::string("AssemblingTheTurn");
                             }
                             return std::string();
                         });

TEST_F(SessionRunnerTest, ADraftsCitationsAreLabelledWithinTheTurnsScope) {
    ports.resolveThought = [](std::string key,
                              bool includeSensitive) -> Task<std::optional<AiCitedThought>> {
        if (key == "1") {
            co_return AiCitedThought{1, "", "Groceries", std::nullopt, ""};
        }
        // Note 2 resolves only for a turn that may read sensitive notes. This turn may not, so its
        // title must not reach the draft.
        if (key == "2" && includeSensitive) {
            co_return AiCitedThought{2, "", "Diagnosis", std::nullopt, ""};
        }
        co_return std::nullopt;
    };
    auto c = make();
    wait([&]() -> Task<void> {
        Completer<> done;
        spawn(submitThenSignal(c, "hello", &done));
        co_await untilRunning();
        harnessPrepared(*engine.rig);
        co_await delay(std::chrono::milliseconds(20));
        // The draft is awaited before the closing text, so it is in place when the reply
        // completes.
        Task<void> drafting =
            harnessDraft(*engine.rig, "Plan", "Buy [thought:1] and ask about [thought:2].");
        co_await std::move(drafting);
        harnessText(*engine.rig, "Drafted.");
        harnessComplete(*engine.rig);
        co_await done.future();
    }());
    const auto drafts = decodeAttachmentList(
        text("SELECT attachments_json FROM ai_chat_messages WHERE role = 'assistant'"));
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0].kind, AiIngestedAttachmentKind::thoughtDraft);
    // [thought:1] becomes a link with the note's title. [thought:2] does not resolve and goes
    // together with the space before it, so "about [thought:2]." becomes "about."
    EXPECT_EQ(drafts[0].content, "Buy [Groceries](kestrova://thought/1) and ask about.");
}

// An interrupted reply discarded by the next question, or first by hand: the checkpoint and the
// row change together, and the next reply is its own turn, saved and ended as such, not written
// into the discarded one (whose end would refuse every write and leave the reply generating).
void SessionRunnerTest::discardThenAsk(bool byHand) {
    const std::string conversation = "c1";
    exec("INSERT INTO ai_chats (conversation_id, version) VALUES ('c1', 1)");
    // The row is planted by hand, so no controller in this test has run the old turn. It is the
    // first row of an empty table and gets id 1, which the checkpoint's replyMessageId and the
    // queries below rely on.
    exec(
        "INSERT INTO ai_chat_messages (conversation_id, role, content, status, created_at, "
        "updated_at) VALUES ('c1', 'assistant', '', 'streaming', 1, 1)");
    AiTurnCheckpointFields f;
    f.conversationId = conversation;
    f.turnId = "old:1";
    f.replyMessageId = "1";
    f.status = AiTurnCheckpointStatus::paused;
    f.createdAt = aiTimeFromMillis(1000);
    f.updatedAt = aiTimeFromMillis(1000);
    f.request = freezeAiCheckpointJson(Json{{"prompt", "q"}});
    f.revision = 1;
    const AiTurnCheckpoint saved(f);
    wait(checkpointStore->save(saved));
    auto c = make();
    wait(c->switchConversation(conversation));
    c->adoptRecovery(saved, "Interrupted.");
    // By hand, the recovery is already gone before the question is sent. Otherwise submit() itself
    // has to discard it first, and the checks below are the same for both roads.
    if (byHand) {
        wait(c->discardPendingRecovery());
        EXPECT_FALSE(c->pendingRecovery());
    }
    wait([&]() -> Task<void> {
        Completer<> done;
        spawn(submitThenSignal(c, "next", &done));
        co_await untilRunning();
        harnessPrepared(*engine.rig);
        harnessText(*engine.rig, "The whole answer.");
        harnessComplete(*engine.rig);
        co_await done.future();
    }());
    EXPECT_EQ(text("SELECT status FROM ai_turn_checkpoints WHERE turn_id = 'old:1'"), "cancelled");
    EXPECT_EQ(text("SELECT lease_owner_id FROM ai_turn_checkpoints WHERE turn_id = 'old:1'"),
              "NULL");
    // Discarding leaves exactly one journal entry for the old turn. The new reply's entries must
    // go under its own turn id.
    EXPECT_EQ(count("ai_turn_journal", "turn_id = 'old:1'"), 1);
    EXPECT_EQ(text("SELECT content FROM ai_chat_messages WHERE id = 1"),
              "Stopped before completion.");
    EXPECT_EQ(text("SELECT status FROM ai_chat_messages WHERE id = 1"), "cancelled");
    // The new question also has an id above 1, so the role is needed to pick out the new reply.
    EXPECT_EQ(text("SELECT content FROM ai_chat_messages WHERE role = 'assistant' AND id > 1"),
              "The whole answer.");
    EXPECT_EQ(text("SELECT status FROM ai_chat_messages WHERE role = 'assistant' AND id > 1"),
              "complete");
    EXPECT_EQ(text("SELECT status FROM ai_turn_checkpoints WHERE turn_id <> 'old:1'"), "completed");
    EXPECT_FALSE(c->recoveryReason());
    EXPECT_FALSE(c->pendingRecovery());
}

// The recovery is still pending when the question goes out, so the discard and the new turn happen
// within one submit.
TEST_F(SessionRunnerTest, TheNextQuestionDiscardsAnInterruptedReplyAndIsAnsweredWhole) {
    discardThenAsk(false);
}

// Here the discard is complete before the submit, which must still open a new turn and not go on
// with "old:1".
TEST_F(SessionRunnerTest, AfterDiscardingAnInterruptedReplyTheNextIsAnsweredWhole) {
    discardThenAsk(true);
}

}  // namespace
}  // namespace kestrova::ai::testing
