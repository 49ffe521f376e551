// The write chain and the run lease of one controller.
#include "core/async/run_until_complete.h"
#include "reply_fakes.h"

namespace kestrova::ai::testing {
namespace {

using namespace std::chrono_literals;
using Status = AiTurnCheckpointStatus;

// Both writes are queued before either is waited for, so the second already stands behind the one
// that fails.
TEST(CheckpointWrites, AFailedWriteDoesNotBlockTheNextOne) {
    ReplyRig rig;
    rig.state->checkpoint = rig.runningCheckpoint();
    rig.store->failSaves = 1;
    auto first = rig.writer->queue("partial_reply", {.partialAnswer = "one"});
    auto second = rig.writer->queue("partial_reply", {.partialAnswer = "two"});
    // The error reaches only the caller of the failed write; the task of the second write ends
    // normally.
    EXPECT_THROW(runUntilComplete(std::move(first)), std::runtime_error);
    runUntilComplete(std::move(second));
    // The second write started from the last saved checkpoint, not the failed one.
    EXPECT_EQ(rig.state->checkpoint->revision(), 1);
    EXPECT_EQ(rig.state->checkpoint->journalSequence(), 1);
    EXPECT_EQ(rig.state->checkpoint->partialAnswer(), "two");
}

// The rig starts without a checkpoint, so there is nothing to save and the log shows the update of
// the reply row alone.
TEST(CheckpointWrites, WithoutACheckpointOnlyTheReplyUpdateRuns) {
    ReplyRig rig;
    runUntilComplete(rig.writer->queue(
        "discarded",
        {.status = Status::cancelled,
         .updateReply = db::AiChatMessageUpdate{
             .messageId = 3, .content = "Stopped before completion.", .status = "cancelled"}}));
    EXPECT_EQ(*rig.log, WriteLog{"update:cancelled:Stopped before completion."});
}

TEST(CheckpointWrites, AFinishedTurnIsNeverWrittenAgain) {
    for (const Status ended : {Status::completed, Status::cancelled, Status::failed}) {
        // A new rig for each end status keeps the log empty at the start, so one case cannot hide
        // a write made by another.
        ReplyRig rig;
        AiTurnCheckpointChanges changes;
        changes.status = ended;
        rig.state->checkpoint = rig.runningCheckpoint().copyWith(changes);
        // The reply update is dropped along with the checkpoint, so a late dispose cannot
        // overwrite the row of a turn that has ended.
        runUntilComplete(
            rig.writer->queue("disposed", {.updateReply = db::AiChatMessageUpdate{
                                               .messageId = 7, .content = "x", .status = "y"}}));
        EXPECT_TRUE(rig.log->empty());
    }
}

TEST(CheckpointWrites, DetachedOrLeaseLostWritesNothing) {
    ReplyRig rig;
    rig.state->checkpoint = rig.runningCheckpoint();
    rig.state->detached = true;
    runUntilComplete(rig.writer->queue("disposed", {.status = Status::cancelled}));
    // The first flag is cleared again so that the lost lease alone has to stop the second write.
    rig.state->detached = false;
    rig.state->leaseLost = true;
    runUntilComplete(rig.writer->queue("partial_reply"));
    EXPECT_TRUE(rig.log->empty());
}

// The three writes build on one another: a retry time still ahead makes the turn wait, one that
// has passed lets it run, and an explicit status ends it.
TEST(CheckpointWrites, RetryTimeDecidesWaitingForCapacity) {
    ReplyRig rig;
    rig.state->checkpoint = rig.runningCheckpoint();
    const auto later = DateTime{.epochMicros = 1'700'000'100'000'000, .utc = true};
    // No status is given here; the writer derives it from the retry time in the execution state.
    runUntilComplete(rig.writer->queue(
        "execution_boundary", {.execution = Json{{"phase", "model_pending"},
                                                 {"retryNotBefore", later.toIso8601String()}}}));
    EXPECT_EQ(rig.state->checkpoint->status(), Status::waitingForCapacity);
    EXPECT_TRUE(rig.state->checkpoint->retryNotBefore());
    // This time lies 100,000,100 seconds before the other one, and the phase is the same, so the
    // time alone changes the status.
    const auto earlier = DateTime{.epochMicros = 1'600'000'000'000'000, .utc = true};
    runUntilComplete(rig.writer->queue(
        "execution_boundary", {.execution = Json{{"phase", "model_pending"},
                                                 {"retryNotBefore", earlier.toIso8601String()}}}));
    EXPECT_EQ(rig.state->checkpoint->status(), Status::running);
    // The execution state still holds the old retry time, yet the status named in the changes is
    // the one saved.
    runUntilComplete(rig.writer->queue("stopped", {.status = Status::cancelled}));
    EXPECT_EQ(rig.state->checkpoint->status(), Status::cancelled);
    EXPECT_EQ(*rig.log, (WriteLog{"save:execution_boundary:waitingForCapacity",
                                  "save:execution_boundary:running", "save:stopped:cancelled"}));
}

TEST(CheckpointWrites, RenewsOnlyAfterTheLocalValidityEnds) {
    ReplyRig rig;
    rig.state->checkpoint = rig.runningCheckpoint();
    // Starts the local validity without asking the store, which is why the log has no renewal
    // entry for it.
    rig.writer->extendLeaseExpiry();
    rig.timers->advance(89s);
    // After 89 s the lease still counts as held, so the write goes straight to the save.
    runUntilComplete(rig.writer->queue("stopped", {.status = Status::running}));
    EXPECT_EQ(*rig.log, WriteLog{"save:stopped:running"});
    rig.log->clear();
    rig.timers->advance(91s);  // 91 s after the write's renewal... and the first expiry
    runUntilComplete(rig.writer->queue("partial_reply"));
    // The renewal must come before the save, so that nothing is written under a lease that may
    // have run out.
    EXPECT_EQ(*rig.log, (WriteLog{"renew", "save:partial_reply:running"}));

    rig.log->clear();
    // From here on the store refuses the lease. The writer first tries to renew, then to acquire
    // it anew, and gives up when both fail.
    rig.store->grantLease = false;
    rig.timers->advance(91s);
    try {
        runUntilComplete(rig.writer->queue("partial_reply"));
        // Reached only when the write does not throw; any other exception type also fails the
        // test, as it is not caught here.
        FAIL() << "the write went through without a lease";
    } catch (const AiTurnCheckpointConflict& conflict) {
        EXPECT_EQ(conflict.message(), "The execution lease was lost.");
    }
    // The flag stays set after the exception, and it makes later writes do nothing. The log
    // confirms that no save followed the two attempts.
    EXPECT_TRUE(rig.state->leaseLost);
    EXPECT_EQ(*rig.log, (WriteLog{"renew", "acquire"}));
}

TEST(CheckpointWrites, ReleaseWaitsForEveryQueuedWrite) {
    ReplyRig rig;
    rig.state->checkpoint = rig.runningCheckpoint();
    rig.writer->extendLeaseExpiry();
    rig.writer->scheduleLeaseRenewal();
    // Neither of these writes returns a task to wait on, so the release itself has to wait for
    // them.
    rig.writer->queueDetached("partial_reply");
    rig.writer->queueDetached("completed", {.status = Status::completed});
    runUntilComplete(rig.writer->releaseRunLease());
    EXPECT_EQ(*rig.log,
              (WriteLog{"save:partial_reply:running", "save:completed:completed", "release"}));
    // Releasing also ends the renewal timer and clears the local expiry; a timer left running
    // would ask for a lease that was given up.
    EXPECT_FALSE(rig.writer->renewalScheduled());
    EXPECT_FALSE(rig.writer->leaseExpiresAt());
}

TEST(CheckpointWrites, RenewalTickKeepsTheLeaseOrStopsTheRun) {
    ReplyRig rig;
    rig.state->checkpoint = rig.runningCheckpoint();
    // The pipeline is needed so that the test can see the run being stopped when the lease goes.
    rig.state->pipeline = std::make_shared<AiTurnGenerationPipeline>(rig.engine->service, "m");
    rig.writer->scheduleLeaseRenewal();
    rig.advance(30s);
    EXPECT_EQ(*rig.log, WriteLog{"renew"});
    rig.store->grantLease = false;
    // The second tick is refused: it marks the lease as lost, stops the pipeline and plans no
    // further tick.
    rig.advance(30s);
    EXPECT_TRUE(rig.state->leaseLost);
    EXPECT_TRUE(rig.state->pipeline->stopped());
    EXPECT_FALSE(rig.writer->renewalScheduled());
}

TEST(CheckpointWrites, SafeResumePhases) {
    ReplyRig rig;
    // Gives the running checkpoint another execution state and leaves its other fields alone, so
    // the phase decides the answers below.
    const auto with = [&](Json execution) {
        AiTurnCheckpointChanges changes;
        changes.executionState = freezeAiCheckpointJson(execution);
        return rig.runningCheckpoint().copyWith(changes);
    };
    EXPECT_TRUE(AiChatCheckpointWriter::isSafeResumePhase(rig.runningCheckpoint()));
    EXPECT_TRUE(AiChatCheckpointWriter::isSafeResumePhase(with(Json{{"phase", "tool_pending"}})));
    EXPECT_TRUE(AiChatCheckpointWriter::isSafeResumePhase(with(Json{{"phase", "model_pending"}})));
    // A pending step can be taken up again, but a tool that was already running cannot.
    EXPECT_FALSE(AiChatCheckpointWriter::isSafeResumePhase(with(Json{{"phase", "tool_running"}})));
}

}  // namespace
}  // namespace kestrova::ai::testing
