// One reply run from its row to its end, driven event by event over fakes.
#include "features/ai/chat/services/ai_failure_messages.h"
#include "features/ai/harness/common/ai_recovery_field_error.h"
#include "reply_fakes.h"

namespace kestrova::ai::testing {
namespace {

using namespace std::chrono_literals;

// Compares whole entries, not prefixes, so "persist:Hel" does not match "persist:Hello". An
// EXPECT_FALSE on a misspelt entry therefore passes without checking anything.
bool contains(const WriteLog& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// A missing entry gives log.size(), not -1. In EXPECT_LT(indexOf(a), indexOf(b)) a missing a
// always fails, but a missing b passes whenever a is present; add a contains check where b's
// presence matters too.
std::ptrdiff_t indexOf(const WriteLog& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) - log.begin();
}

// Expected texts come from the production formatter, so a change of wording does not break the
// tests. The flags must stay the ones the run itself formats with, or the comparisons with the row
// fail.
std::string failureText(const std::exception_ptr& error) {
    return friendlyAiErrorMessage(error, std::nullopt, false, false, true);
}

TEST(ReplyRun, CompleteReply) {
    ReplyRig rig;
    rig.start();
    EXPECT_EQ(rig.host.begun, std::vector<std::string>{"s:1"});
    EXPECT_EQ(rig.state->streamingMessageId, 7);
    EXPECT_TRUE(rig.state->isGenerating);
    EXPECT_EQ(rig.container.read(aiActiveConversationRunsProvider),
              std::set<std::string>{"conv-1"});
    EXPECT_TRUE(rig.container.read(aiChatRuntimeBusyProvider));
    EXPECT_EQ(rig.state->usageEstimate, 321);
    // An ASSERT, because the snapshot and events below only mean something once the run has
    // reached the harness.
    ASSERT_TRUE(rig.engine->harness->running);

    // The first checkpoint appears only after the snapshot has been delivered and pumped; its
    // reply message id is the row id 7 written as text.
    rig.engine->harness->snapshot();
    ReplyRig::pump();
    ASSERT_TRUE(rig.state->checkpoint);
    EXPECT_EQ(rig.state->checkpoint->replyMessageId(), "7");
    EXPECT_EQ(rig.state->checkpoint->config()->at("isDesktop"), true);
    EXPECT_TRUE(rig.writer->renewalScheduled());
    ASSERT_NE(rig.host.item("tool_start"), nullptr);
    EXPECT_EQ(rig.host.item("tool_start")->line->preview, "notes, memory, skills");

    // Two chunks show both halves of the streaming path: "persist:Hel" in the log proves the first
    // was stored on its own, and the final row proves they were joined into "Hello".
    rig.text("Hel");
    rig.text("lo");
    rig.engine->harness->events.add(LocalAiProviderStateEvent{"{}"});
    // The false flag marks an ordinary end; true is the safety-limit case tested further down.
    rig.engine->harness->events.add(LocalAiCompletionEvent{false, {}});
    rig.engine->harness->events.close();
    ReplyRig::pump();

    ASSERT_TRUE(rig.finished);
    const auto& row = rig.rows->rows.at(7);
    EXPECT_EQ(row.status, "complete");
    EXPECT_EQ(row.content, "Hello");
    EXPECT_EQ(row.last.providerStateJson, "{}");
    EXPECT_TRUE(row.last.touchConversation);
    EXPECT_FALSE(row.last.readTokenCount);  // no tokens counted: left empty
    EXPECT_TRUE(row.last.generationDurationMs);
    const WriteLog& log = *rig.log;
    // The order matters at both ends: the running checkpoint is stored before the lease is taken,
    // and the completed one is stored while the lease is still held. Releasing first would leave
    // the final save uncovered.
    EXPECT_LT(indexOf(log, "save:first:running"), indexOf(log, "acquire"));
    EXPECT_LT(indexOf(log, "save:completed:completed"), indexOf(log, "release"));
    EXPECT_TRUE(contains(log, "persist:Hel"));
    EXPECT_FALSE(rig.state->checkpoint);  // a finished checkpoint leaves the controller
    EXPECT_FALSE(rig.state->isGenerating);
    EXPECT_FALSE(rig.state->pipeline);
    EXPECT_TRUE(rig.container.read(aiActiveConversationRunsProvider).empty());
    EXPECT_FALSE(rig.container.read(aiChatRuntimeBusyProvider));
    EXPECT_EQ(rig.host.ended, std::vector<std::string>{"s:1"});
    EXPECT_EQ(rig.host.syncs, std::vector<std::string>{"assistant-message-finished"});
    ASSERT_EQ(rig.host.reviewed.size(), 1u);
    EXPECT_FALSE(rig.host.reviewed[0].reviewAllowed);  // on-device: naming only
    EXPECT_EQ(rig.host.session.value()->state, AiTaskState::done);
    // Renewal was scheduled after the first checkpoint; it has to end with the run, or it would
    // keep renewing a lease already released.
    EXPECT_FALSE(rig.writer->renewalScheduled());
}

TEST(ReplyRun, EmptyReplyIsStoredWithItsTextAndNotReviewed) {
    ReplyRig rig;
    rig.start();
    // Text made only of spaces counts as empty. The run still completes, but the row gets a
    // substitute sentence instead of the blanks, and nothing is handed to the review.
    rig.engine->harness->events.add(LocalAiTextEvent{"   "});
    rig.engine->harness->events.close();
    ReplyRig::pump();
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(rig.rows->rows.at(7).status, "complete");
    EXPECT_EQ(rig.rows->rows.at(7).content, "On-device AI returned an empty response.");
    EXPECT_TRUE(rig.host.reviewed.empty());
}

TEST(ReplyRun, SafetyLimitCompletesWithItsMessageAndNoReview) {
    ReplyRig rig;
    rig.start();
    rig.text("Part one");
    // With the flag set, the task still ends as done rather than failed; what differs from a
    // normal end is the progress message and the skipped review.
    rig.engine->harness->events.add(LocalAiCompletionEvent{true, {}});
    rig.engine->harness->events.close();
    ReplyRig::pump();
    const auto& items = rig.host.session.value()->progressItems;
    EXPECT_EQ(rig.host.session.value()->state, AiTaskState::done);
    // Searches all the progress items, so the test does not depend on where the message stands
    // among them.
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const AiProgressItem& i) {
        return i.message == "Reply reached its safety limit — continue if needed";
    }));
    EXPECT_TRUE(rig.host.reviewed.empty());
}

TEST(ReplyRun, FailureAfterTextKeepsThePartialTextBeforeTheFailureText) {
    ReplyRig rig;
    rig.start();
    rig.engine->harness->snapshot();
    ReplyRig::pump();
    rig.text("Partial answer");
    // One exception_ptr serves both the stream and failureText, so the expected text is derived
    // from the very error the run receives.
    const auto error = std::make_exception_ptr(std::runtime_error("llama_decode failed"));
    rig.engine->harness->events.addError(error);
    ReplyRig::pump();
    ASSERT_TRUE(rig.finished);
    EXPECT_FALSE(rig.escaped);
    const auto& row = rig.rows->rows.at(7);
    EXPECT_EQ(row.status, "error");
    // The text already streamed is kept, then a blank line, then the failure text. The thinking
    // text below is joined in the same way, with its own notice in front.
    EXPECT_EQ(row.content, "Partial answer\n\n" + failureText(error));
    EXPECT_TRUE(contains(*rig.log, "save:failed:failed"));
    EXPECT_EQ(rig.state->thinkingText, "Thinking trace interrupted.\n\n" + failureText(error));
    EXPECT_EQ(rig.host.session.value()->state, AiTaskState::failed);
    EXPECT_TRUE(rig.container.read(aiActiveConversationRunsProvider).empty());
}

TEST(ReplyRun, FailureBeforeAnyTextStoresTheFailureTextAlone) {
    ReplyRig rig;
    const auto error = std::make_exception_ptr(std::runtime_error("model file missing"));
    // Set before start, because the model is chosen during it: the run has already finished when
    // start returns, with no snapshot and no text.
    rig.engine->chooseError = error;
    rig.start();
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(rig.rows->rows.at(7).content, failureText(error));
    EXPECT_EQ(rig.rows->rows.at(7).status, "error");
    // The row was updated alone: there was no checkpoint yet.
    EXPECT_FALSE(contains(*rig.log, "save:failed:failed"));
}

TEST(ReplyRun, CloudModelWithoutCloudShowsWhyInsteadOfAGenericFailure) {
    ReplyRig rig;
    // The host's cloud flag is left unset here, unlike in the reviewed cloud reply below. The row
    // must then hold the specific access message, not the general failure text.
    rig.modelId = "sarvo-cloud";
    rig.start();
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(rig.rows->rows.at(7).status, "error");
    EXPECT_EQ(rig.rows->rows.at(7).content, cloudModelAccessMessage("sarvo-cloud", {}));
    EXPECT_FALSE(rig.engine->assembled);  // no model was chosen
}

TEST(ReplyRun, StopDuringTheReviewHandOffCreatesNoRow) {
    ReplyRig rig;
    // The stop lands inside the begin hook, before the row insert. The run must notice it before
    // inserting, yet still end the session it began, so begin and end stay paired.
    rig.host.onBegin = [&] { rig.stop(); };
    rig.start();
    ASSERT_TRUE(rig.finished);
    EXPECT_TRUE(rig.rows->rows.empty());
    EXPECT_EQ(rig.host.ended, std::vector<std::string>{"s:1"});
}

TEST(ReplyRun, StopRightAfterTheRowInsertCancelsTheRow) {
    ReplyRig rig;
    // Counting publications tells a run that was never registered from one registered and removed
    // again; reading the set at the end would show it empty in both cases.
    int published = 0;
    auto sub = rig.container.listen(aiActiveConversationRunsProvider,
                                    [&](const std::set<std::string>&) { ++published; });
    // One step later than the previous test: the row now exists, so it cannot simply be left out
    // and must be closed as cancelled with a text of its own.
    rig.rows->onInsert = [&] { rig.stop(); };
    rig.start();
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(rig.rows->rows.at(7).status, "cancelled");
    EXPECT_EQ(rig.rows->rows.at(7).content, "Stopped before completion.");
    EXPECT_EQ(published, 0);  // never registered
    EXPECT_EQ(rig.host.ended, std::vector<std::string>{"s:1"});
}

TEST(ReplyRun, StopMidStreamOnlyCleansUp) {
    ReplyRig rig;
    rig.start();
    rig.engine->harness->snapshot();
    ReplyRig::pump();
    rig.text("Hel");
    rig.stop();
    // A late chunk after the stop. The run ends without completing the reply, and the streamed
    // text for the conversation must not reappear.
    rig.text("lo");
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(rig.rows->rows.at(7).status, "streaming");  // stop writes the row itself
    EXPECT_FALSE(contains(*rig.log, "save:completed:completed"));
    EXPECT_TRUE(contains(*rig.log, "release"));
    EXPECT_TRUE(rig.container.read(aiActiveConversationRunsProvider).empty());
    EXPECT_TRUE(rig.container.read(aiStreamingReplyTextProvider).empty());
}

// A stop that lands while the finished stream's cards are read: the stop has written the row as
// stopped, and the run's end must neither write it complete nor save a completed checkpoint.
TEST(ReplyRun, StopWhileTheCardsAreReadKeepsTheReplyStopped) {
    ReplyRig rig;
    // Set before start so that the run waits at the card read once its stream has closed, which
    // opens a window for the stop.
    rig.engine->harness->holdCards = true;
    rig.start();
    rig.engine->harness->snapshot();
    ReplyRig::pump();
    rig.text("Hello");
    rig.engine->harness->events.close();
    ReplyRig::pump();
    // These two checks pin the run to that window: the read has begun but the run has not ended.
    // Otherwise the stop would land elsewhere and the test would prove nothing.
    ASSERT_TRUE(rig.engine->harness->cardsRead.isCompleted());
    ASSERT_FALSE(rig.finished);
    rig.stop();
    // What the controller's stop writes to the row.
    rig.rows->apply({.messageId = 7, .content = "Hello", .status = "cancelled"});
    // Released only after the stop and its row write. Released earlier, the run could complete the
    // reply before the stop arrived.
    rig.engine->harness->cardsReleased.complete();
    ReplyRig::pump();
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(rig.rows->rows.at(7).status, "cancelled");
    // The status alone shows only the last write; the log also rules out a complete write that was
    // later overwritten.
    EXPECT_FALSE(contains(*rig.log, "update:complete:Hello"));
    EXPECT_FALSE(contains(*rig.log, "save:completed:completed"));
    EXPECT_TRUE(contains(*rig.log, "release"));
    EXPECT_TRUE(rig.container.read(aiActiveConversationRunsProvider).empty());
    EXPECT_TRUE(rig.host.reviewed.empty());
}

TEST(ReplyRun, LeaseLostMidRunPausesTheReply) {
    ReplyRig rig;
    rig.start();
    rig.engine->harness->snapshot();
    ReplyRig::pump();
    rig.text("Hel");
    // Switched off only after the first checkpoint has taken the lease, so it is the renewal that
    // fails and not the first acquisition, which the next test covers.
    rig.store->grantLease = false;
    rig.advance(30s);  // the renewal tick is refused
    EXPECT_TRUE(rig.state->leaseLost);
    EXPECT_TRUE(rig.engine->pipeline->stopped());
    // The lost lease stops the pipeline, but the test still closes the stream so that the run can
    // reach its end and pause.
    rig.engine->harness->events.close();
    ReplyRig::pump();
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(rig.host.pauses, 1);
    // A pause is neither success nor failure, so the row keeps its streaming status.
    EXPECT_EQ(rig.rows->rows.at(7).status, "streaming");
    EXPECT_FALSE(contains(*rig.log, "save:completed:completed"));
}

TEST(ReplyRun, AnotherExecutorAtTheFirstCheckpointPausesWithoutWritingTheRow) {
    ReplyRig rig;
    // Refused from the start, so the run fails to get the lease at its first checkpoint. The row
    // inserted before that point stays as it was.
    rig.store->grantLease = false;
    rig.start();
    rig.engine->harness->snapshot();
    ReplyRig::pump();
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(rig.host.pauses, 1);
    EXPECT_EQ(rig.rows->rows.at(7).status, "streaming");
    // A lease held elsewhere is an expected outcome: the run pauses without reporting a
    // diagnostic.
    EXPECT_TRUE(rig.host.diagnostics.empty());
}

TEST(ReplyRun, ResumedTurnThatNoLongerParsesNeedsTheUser) {
    ReplyRig rig;
    // Seeds the row that the resumed turn continues. Because start receives a saved checkpoint,
    // the run must reuse row 7, which the missing "insert" entry confirms.
    rig.rows->rows[7] = {"Saved part", "streaming", {}, 0};
    const AiTurnCheckpoint saved = rig.runningCheckpoint();
    rig.state->checkpoint = saved;  // the resume path made it current and holds the lease
    // The error's type decides the outcome: a recovery field error blocks the checkpoint as
    // needsAction, while a plain runtime error on a resumed turn, tested below, saves it as
    // failed.
    rig.engine->assemblyError =
        std::make_exception_ptr(AiRecoveryFieldError("harness.registry.notes"));
    rig.start("hello", saved);
    ASSERT_TRUE(rig.finished);
    EXPECT_FALSE(contains(*rig.log, "insert"));
    EXPECT_TRUE(contains(*rig.log, "save:recovery_blocked:needsAction"));
    EXPECT_EQ(rig.state->recoveryReason,
              "The saved reply is incompatible with this version. Start a new reply.");
    EXPECT_EQ(rig.rows->rows.at(7).status, "error");
    EXPECT_TRUE(rig.rows->rows.at(7).content.starts_with("Saved part\n\n"));
    // needsAction is not finished: the checkpoint stays for the user.
    ASSERT_TRUE(rig.state->checkpoint);
    EXPECT_EQ(rig.state->checkpoint->status(), AiTurnCheckpointStatus::needsAction);
}

TEST(ReplyRun, FailureCheckpointThatCannotBeSavedStillWritesTheRow) {
    ReplyRig rig;
    rig.start();
    rig.engine->harness->snapshot();
    ReplyRig::pump();
    // Armed after the first checkpoint has been saved, so the one refused save is that of the
    // failure checkpoint.
    rig.store->failSaves = 1;
    rig.engine->harness->events.addError(std::runtime_error("boom"));
    ReplyRig::pump();
    ASSERT_TRUE(rig.finished);
    EXPECT_EQ(rig.state->recoveryReason,
              "This reply paused because its work could not be saved. Resume when storage is "
              "available.");
    // The row is written even though the checkpoint save failed, so the reply does not stay in the
    // streaming state.
    EXPECT_EQ(rig.rows->rows.at(7).status, "error");
}

TEST(ReplyRun, CloudReplyRatedHighEnoughIsReviewed) {
    ReplyRig rig;
    rig.modelId = "sarvo-cloud";
    // The cloud flag and the score must both be in place before start, since the run picks its
    // model there. The on-device run in CompleteReply reaches the same hand-off with reviewAllowed
    // false.
    rig.host.cloud = true;
    rig.engine->reviewScore = 18;
    rig.start();
    rig.text("Answer");
    rig.engine->harness->events.close();
    ReplyRig::pump();
    ASSERT_EQ(rig.host.reviewed.size(), 1u);
    EXPECT_TRUE(rig.host.reviewed[0].reviewAllowed);
    EXPECT_TRUE(rig.host.reviewed[0].isCloud);
    EXPECT_FALSE(rig.container.read(aiChatRuntimeBusyProvider));
    EXPECT_EQ(rig.host.cloudRunsEnded, 1);
}

TEST(ReplyRun, ResumedReplyFailingBeforeNewTextKeepsTheRowsText) {
    ReplyRig rig;
    rig.rows->rows[7] = {"Row text", "streaming", {}, 0};
    AiTurnCheckpointChanges empty;
    // An empty partial answer in the checkpoint leaves the row as the only source of earlier text.
    // Taking the checkpoint's value as it stands would overwrite "Row text" with the failure text
    // alone.
    empty.partialAnswer = "";
    const AiTurnCheckpoint saved = rig.runningCheckpoint().copyWith(empty);
    rig.state->checkpoint = saved;
    rig.engine->chooseError = std::make_exception_ptr(std::runtime_error("no model"));
    rig.start("hello", saved);
    ASSERT_TRUE(rig.finished);
    EXPECT_TRUE(rig.rows->rows.at(7).content.starts_with("Row text\n\n"));
    EXPECT_TRUE(contains(*rig.log, "save:failed:failed"));  // a runtime error does not block
}

TEST(ReplyRun, DetachedControllerLeavesRegistriesAndReviewAlone) {
    ReplyRig rig;
    rig.start();
    rig.engine->harness->snapshot();
    ReplyRig::pump();
    rig.text("Part");
    // Set before the stream closes, so the run handles its end while detached: it writes no
    // completion, and even the conversation's registration stays in place.
    rig.state->detached = true;  // the application is closing
    rig.engine->harness->events.close();
    ReplyRig::pump();
    ASSERT_TRUE(rig.finished);
    EXPECT_FALSE(contains(*rig.log, "save:completed:completed"));
    EXPECT_EQ(rig.rows->rows.at(7).status, "streaming");
    EXPECT_EQ(rig.container.read(aiActiveConversationRunsProvider),
              std::set<std::string>{"conv-1"});
    EXPECT_TRUE(rig.host.ended.empty());
    EXPECT_TRUE(rig.host.reviewed.empty());
    ASSERT_TRUE(rig.state->checkpoint);  // still running: resumable at the next start
}

TEST(ReplyRun, BlankConversationDoesNothing) {
    ReplyRig rig;
    // Two spaces rather than an empty string, so the check has to ignore whitespace. The run
    // finishes at once, before the begin hook is called.
    rig.state->conversationId = "  ";
    rig.start();
    EXPECT_TRUE(rig.finished);
    EXPECT_TRUE(rig.host.begun.empty());
}

}  // namespace
}  // namespace kestrova::ai::testing
