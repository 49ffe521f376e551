// Restarting from an earlier message, discarding an interrupted reply, and the context notes a
// turn takes along.
#include "features/ai/harness/models/ai_turn_checkpoint.h"
#include "features/ai/harness/tasks/ai_task_session_notifier.h"
#include "session_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Tests call plant() themselves, because some of them set ports or build another controller around
// it. The two recorded ids let a test address the question row and the reply row directly in SQL.
class RestartTest : public SessionTest {
  protected:
    // A conversation "c1" with a question and its answer, then a second question and a reply
    // still streaming.
    void plant() {
        // The planted exchange is a real send, so it is already requests[0]. A restart that sends
        // again shows up as requests[1], and a test that expects no send looks for a size of 1.
        controller = make();
        wait(controller->submit("first question"));
        // The controller gets its conversation id during the first submit, so this dereference has
        // to come after it.
        conversation = *controller->conversationId();
        firstUser = id("role = 'user'");
        firstReply = id("role = 'assistant'");
    }
    // The lowest matching id wins, so rows written later with the same role do not change the
    // answer. The condition is pasted into the SQL as it stands and has to match at least one row.
    std::int64_t id(const std::string& where) {
        return db::readAs<std::int64_t>(
            rows("SELECT id FROM ai_chat_messages WHERE " + where + " ORDER BY id LIMIT 1")
                .at(0)
                .value(0));
    }
    std::shared_ptr<AiChatSessionController> controller;
    std::string conversation;
    std::int64_t firstUser = 0;
    std::int64_t firstReply = 0;
};

TEST_F(RestartTest, RegenerateResendsTheQuestionBeforeTheReply) {
    plant();
    // The restart is given the reply's id, not the question's. The controller has to look back
    // from the reply to find the text to send again.
    wait(controller->restartFrom(firstReply));
    ASSERT_EQ(replies->requests.size(), 2u);
    EXPECT_EQ(replies->requests[1].text, "first question");
    // The resent question is not part of its own history, and the reply being replaced must not be
    // handed to the model either.
    EXPECT_TRUE(replies->requests[1].history.empty());
    // The old reply is tombstoned, the new one complete.
    EXPECT_EQ(count("ai_chat_messages", "id = " + std::to_string(firstReply) + " AND deleted = 1"),
              1);
    EXPECT_EQ(count("ai_chat_messages", "role = 'assistant' AND deleted = 0"), 1);
    EXPECT_TRUE(notices.empty());
}

TEST_F(RestartTest, EditingAQuestionRewritesItAndAsksAgain) {
    plant();
    // With a replacement text the target is the question itself. The row is rewritten in place:
    // firstUser stays its id and only the content changes.
    wait(controller->restartFrom(firstUser, std::string("better question")));
    ASSERT_EQ(replies->requests.size(), 2u);
    EXPECT_EQ(replies->requests[1].text, "better question");
    EXPECT_EQ(text("SELECT content FROM ai_chat_messages WHERE id = " + std::to_string(firstUser)),
              "better question");
}

TEST_F(RestartTest, AFailedRestartIsReportedAndReleasesTheReviewHold) {
    plant();
    std::vector<std::string> review;
    // Both review hooks are set before make() builds the second controller, which the rest of the
    // test drives instead of the planted one.
    ports.beginChatTurn = [&](bool, const std::string& conversationId, const std::string&,
                              const std::string& turnId) {
        // The turn id goes last, after a space, so that the test can cut it off again below.
        review.push_back("begin " + conversationId + " " + turnId);
    };
    ports.releaseChatTurn = [&](const std::string& turnId) {
        review.push_back("release " + turnId);
    };
    std::vector<std::string> diagnostics;
    ports.logDiagnostic = [&](const std::string& m) { diagnostics.push_back(m); };
    auto c = make();
    wait(c->switchConversation(conversation));
    // Restarting a reply whose question is gone finishes early and lets the review go on.
    exec("UPDATE ai_chat_messages SET deleted = 1 WHERE id = " + std::to_string(firstUser));
    wait(c->restartFrom(firstReply));
    ASSERT_EQ(review.size(), 0u);  // no question before the reply: nothing began
    exec("UPDATE ai_chat_messages SET deleted = 0 WHERE id = " + std::to_string(firstUser));
    // The question is back but its chat is now marked deleted. The restart gets far enough to
    // begin the review and then ends without sending, so the hold has to be given back and no
    // notice is due.
    exec("UPDATE ai_chats SET deleted = 1");
    wait(c->restartFrom(firstReply));
    ASSERT_EQ(review.size(), 2u);
    EXPECT_TRUE(review[0].starts_with("begin " + conversation + " "));
    // Everything after the last space of review[0] is the turn id: "begin c1 k:1" would require
    // "release k:1". Releasing any other turn would leave the first one held.
    EXPECT_EQ(review[1], "release " + review[0].substr(review[0].rfind(' ') + 1));
    EXPECT_TRUE(notices.empty());
    // A failure inside the restart is logged and shown once.
    exec("UPDATE ai_chats SET deleted = 0");
    // This text has to turn up in the diagnostic line, while the notice shown to the user keeps to
    // its fixed wording.
    replies->failWith = "runtime gone";
    wait(c->restartFrom(firstReply));
    EXPECT_EQ(notices,
              std::vector<std::string>{"error: Could not resend this message. Please try again."});
    // The list is never cleared, so a size of 1 also proves that the two earlier restarts, which
    // ended early, logged nothing.
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0], "Failed to restart AI chat turn: runtime gone");
    EXPECT_FALSE(c->isSending());
}

// Of the three calls only the middle one may warm anything: before it no cloud model is chosen,
// and after it the cloud is unavailable. The flag changes after make(), so availability has to be
// looked up at the time of the call.
TEST_F(SessionTest, CloudWarmUpOnlyForACloudModel) {
    std::vector<std::string> warmed;
    ports.prewarmCloud = [&](const std::string& id) { warmed.push_back(id); };
    cloudAvailable = true;
    auto c = make();
    c->prewarmCloud();
    wait(c->setChatModel("sarvo-cloud"));
    c->prewarmCloud();
    cloudAvailable = false;
    c->prewarmCloud();
    EXPECT_EQ(warmed, std::vector<std::string>{"sarvo-cloud"});
}

TEST_F(RestartTest, RestartsThatDoNothing) {
    plant();
    wait(controller->restartFrom(firstUser));                          // a question, no edit
    wait(controller->restartFrom(firstReply, std::string("edited")));  // an edited reply
    wait(controller->restartFrom(987654));                             // no such row
    // The planted reply is complete, so its status is set back by hand to reach the case of a
    // reply that is still being written.
    exec("UPDATE ai_chat_messages SET status = 'streaming' WHERE id = " +
         std::to_string(firstReply));
    wait(controller->restartFrom(firstReply));  // still streaming
    EXPECT_EQ(replies->requests.size(), 1u);
    // A restart that goes through tombstones the old reply, so zero deleted rows shows that none
    // of the four calls got that far.
    EXPECT_EQ(count("ai_chat_messages", "deleted = 1"), 0);
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(controller->isSending());
}

// Builds the paused checkpoint that an earlier session would have left for its turn "old:1".
// replyId ties it to a row in ai_chat_messages, as text because the checkpoint holds the id as a
// string. The phase tells how far the run had got: "tool_running" makes a restart refuse.
AiTurnCheckpoint interrupted(const std::string& conversation, std::int64_t replyId,
                             const std::string& phase) {
    AiTurnCheckpointFields f;
    f.conversationId = conversation;
    f.turnId = "old:1";
    f.replyMessageId = std::to_string(replyId);
    f.status = AiTurnCheckpointStatus::paused;
    f.createdAt = aiTimeFromMillis(1000);
    f.updatedAt = aiTimeFromMillis(1000);
    f.request = freezeAiCheckpointJson(Json{{"prompt", "first question"}});
    f.executionState = freezeAiCheckpointJson(Json{{"phase", phase}});
    f.revision = 1;
    return AiTurnCheckpoint(f);
}

TEST_F(RestartTest, AnInterruptedToolBlocksRestartButNotANewMessage) {
    plant();
    // The row has to look the way an interrupted run leaves it, empty and still streaming, to
    // match the checkpoint that points at it.
    exec("UPDATE ai_chat_messages SET content = '', status = 'streaming' WHERE id = " +
         std::to_string(firstReply));
    const AiTurnCheckpoint saved = interrupted(conversation, firstReply, "tool_running");
    wait(checkpointStore->save(saved));
    // The coordinator's recovery hands a controller its saved reply this way.
    wait(controller->switchConversation(conversation));
    controller->adoptRecovery(saved, "Interrupted.");
    ASSERT_TRUE(controller->pendingRecovery());

    // A tool may already have acted, so running the same question again is refused with a notice.
    // The request count stays at the planted one.
    wait(controller->restartFrom(firstReply));
    EXPECT_EQ(notices, std::vector<std::string>{
                           "Check the interrupted action before starting a new request."});
    EXPECT_EQ(replies->requests.size(), 1u);

    // A new message discards the interrupted reply first.
    wait(controller->submit("next question"));
    EXPECT_FALSE(controller->pendingRecovery());
    // Discarding ends the checkpoint and the row together. The row had no text, so it gets the
    // fixed sentence, and only then does "next question" go out as the second request.
    EXPECT_EQ(wait(checkpointStore->load(conversation, "old:1"))->status(),
              AiTurnCheckpointStatus::cancelled);
    EXPECT_EQ(text("SELECT content FROM ai_chat_messages WHERE id = " + std::to_string(firstReply)),
              "Stopped before completion.");
    EXPECT_EQ(text("SELECT status FROM ai_chat_messages WHERE id = " + std::to_string(firstReply)),
              "cancelled");
    EXPECT_EQ(replies->requests.size(), 2u);
}

TEST_F(RestartTest, AfterACrashTheInterruptedRunsWorkingLineStops) {
    plant();
    // What the crashed run had saved: its working line in the middle of a tool.
    AiTaskOrchestrator orchestrator([] { return std::string("task-1"); },
                                    [] {
                                        return DateTime{1000000, true};
                                    });
    AiTaskSession working = orchestrator.start("old", "first question");
    // start() alone is not enough here: the transition adds a running progress item, which is what
    // must stop without disappearing.
    working = orchestrator.transition(working, AiTaskState::readingSelectedNotes,
                                      "Reading two notes", AiProgressItemState::running);
    AiTurnCheckpoint saved = interrupted(conversation, firstReply, "tool_running");
    AiTurnCheckpointChanges changes;
    // The session travels as JSON under "working" in the runner state. The notifier below is never
    // handed it directly, so the controller has to restore the line from the checkpoint.
    changes.runnerState = freezeAiCheckpointJson(
        Json{{"working", Json::parse(AiTaskSession::toJson(working).dump())}});
    saved = saved.copyWith(changes);
    wait(checkpointStore->save(saved));
    AiTaskSessionNotifier shown(orchestrator);
    ports.taskSession = [&](const std::string&) { return &shown; };
    auto c = make();
    wait(c->switchConversation(conversation));
    // No reason is passed, so the controller words its own, which is checked at the end.
    wait(c->markRunInterrupted(saved, std::nullopt));
    ASSERT_TRUE(shown.value());
    EXPECT_EQ(shown.value()->state, AiTaskState::cancelled) << "the line still works on";
    // Its steps stay on show.
    EXPECT_FALSE(shown.value()->progressItems.empty());
    EXPECT_EQ(c->recoveryReason(),
              "An action was interrupted. Check its result before starting a new request.");
}

TEST_F(RestartTest, AReplyLeasedByAnotherSessionIsNotDiscarded) {
    plant();
    const AiTurnCheckpoint saved = interrupted(conversation, firstReply, "model_pending");
    wait(checkpointStore->save(saved));
    // Another owner now holds the lease on the saved turn, so this controller may not change the
    // checkpoint.
    ASSERT_TRUE(wait(checkpointStore->acquireLease(conversation, "old:1", "other-window")));
    int waits = 0;
    // The waiter returns at once while the lease is still held. The submit must therefore end by
    // reporting the wait, after asking once, instead of looping until the lease is free.
    ports.leaseWaiter = [&](AiTurnCheckpoint) -> Task<void> {
        ++waits;
        co_return;
    };
    auto c = make();
    wait(c->switchConversation(conversation));
    c->adoptRecovery(saved, std::nullopt);
    wait(c->submit("next question"));
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(c->recoveryReason(), "This reply is waiting for its previous session to end.");
    EXPECT_EQ(replies->requests.size(), 1u);  // only the planted one
    EXPECT_EQ(wait(checkpointStore->load(conversation, "old:1"))->status(),
              AiTurnCheckpointStatus::paused);
}

TEST_F(SessionTest, ContextNotesOfTheOpenPanes) {
    workspace = {true, {1, 2, 3, 4}};
    const std::string words44 = "abcd efgh ijkl mnop qrst uvwx yzab cdef ghij";  // 44 characters
    ASSERT_EQ(words44.size(), 44u);
    // The cases walk through the label's sources: a title wins over the body, and a note with
    // neither falls back to its text. Note 4 is not loaded and gets "Thought 4".
    ports.thoughtLabelSource = [&](std::int64_t id) -> std::optional<AiThoughtLabelSource> {
        switch (id) {
            case 1:
                return AiThoughtLabelSource{"Title", std::nullopt, "body"};
            case 2:
                return AiThoughtLabelSource{"", words44, ""};
            case 3:
                return AiThoughtLabelSource{"", std::nullopt, "  " + words44 + "X   more\n\ntext"};
            default:
                return std::nullopt;  // not loaded
        }
    };
    auto c = make();
    c->setManualThoughtContext({{2, "By hand", ""}});
    const auto context = c->thoughtContextAttachments();
    ASSERT_EQ(context.size(), 4u);
    EXPECT_EQ(context[0].label, "By hand");  // the hand-picked entry keeps its place and label
    EXPECT_EQ(context[1].label, "Title");
    // The leading spaces are dropped, and the "X" is then character 45, so the label is cut after
    // 44 and gets an ellipsis. The same 44 characters without the "X" stay whole, as the last
    // label check shows.
    EXPECT_EQ(context[2].label, words44.substr(0, 44) + "…");
    EXPECT_EQ(context[3].label, "Thought 4");
    EXPECT_EQ(c->contextThoughtIds(), (std::set<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(thoughtContextLabel(9, AiThoughtLabelSource{"", words44, ""}), words44);
    // A phone layout: the quick AI bar's note, or none.
    workspace = {false, {1}};
    EXPECT_TRUE(c->contextThoughtIds().empty());
    ports.hotbarThoughtId = [] { return std::optional<std::int64_t>(42); };
    EXPECT_EQ(make()->contextThoughtIds(), std::set<std::int64_t>{42});
}

}  // namespace
}  // namespace kestrova::ai::testing
