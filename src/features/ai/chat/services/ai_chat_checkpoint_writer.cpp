/*
 * Saves the checkpoints of one reply in order and holds the run lease meanwhile. `tail_` stands
 * for the last queued write: each write waits for the one before it, then builds the next
 * checkpoint from the one in the shared reply state and stores it. Beside this chain a timer
 * renews the lease, and a write that finds the counted expiry passed renews it itself. A refusal
 * on either path sets `leaseLost`, after which later writes do nothing.
 */
#include "features/ai/chat/services/ai_chat_checkpoint_writer.h"

#include "core/time/date_time.h"
#include "features/ai/harness/models/ai_turn_journal.h"

namespace kestrova::ai {

namespace {

// A missing, non-string or unparsable value means that there is no retry time, not an error.
std::optional<AiTimePoint> retryTime(const Json& execution) {
    const auto it = execution.find("retryNotBefore");
    if (it == execution.end() || !it->is_string()) {
        return std::nullopt;
    }
    const auto parsed = parseIso8601(it->get_ref<const std::string&>());
    if (!parsed) {
        return std::nullopt;
    }
    return AiTimePoint(std::chrono::microseconds(parsed->epochMicros));
}

}  // namespace

AiChatCheckpointWriter::AiChatCheckpointWriter(Dependencies dependencies)
    : deps_(std::move(dependencies)) {
    // The chain starts out completed, because the first write and releaseRunLease both wait on the
    // tail and would otherwise never go on.
    tail_.complete();
}

AiChatCheckpointWriter::~AiChatCheckpointWriter() {
    renewTimer_.cancel();
}

Task<void> AiChatCheckpointWriter::queue(std::string reason, AiCheckpointWrite write) {
    // This is a plain function, not a coroutine, so the tail is swapped before it returns and the
    // order of calls fixes the order of writes. With A queued and then B, B's `previous` is A's
    // `done`.
    Completer<void> previous = tail_;
    Completer<void> done;
    tail_ = done;
    spawn(step(shared_from_this(), previous, done, std::move(reason), std::move(write)),
          "checkpoint write");
    return done.future();
}

void AiChatCheckpointWriter::queueDetached(std::string reason, AiCheckpointWrite write) {
    // The step runs whether or not anyone waits; its failure reaches only waiters.
    [[maybe_unused]] auto ignored = queue(std::move(reason), std::move(write));
}

Task<void> AiChatCheckpointWriter::step(std::shared_ptr<AiChatCheckpointWriter> self,
                                        Completer<void> previous, Completer<void> done,
                                        std::string reason, AiCheckpointWrite write) {
    try {
        co_await previous.future();
    } catch (...) {
        // One failed write never blocks the next.
    }
    // `done` has to complete on both paths, with a value or an error; if it did not, the next
    // write and all behind it would wait forever.
    try {
        auto pending = self->write(std::move(reason), std::move(write));
        co_await std::move(pending);
        done.complete();
    } catch (...) {
        done.completeError(std::current_exception());
    }
}

Task<void> AiChatCheckpointWriter::write(std::string reason, AiCheckpointWrite write) {
    AiChatReplyState& state = *deps_.state;
    // The write ends without an error here although nothing is stored, its reply-row update
    // included.
    if (state.detached || state.leaseLost) {
        co_return;
    }
    // Without a checkpoint only the reply row can be updated; the other arguments are ignored.
    if (!state.checkpoint) {
        if (write.updateReply) {
            auto pending1 = deps_.rows->update(*write.updateReply);
            co_await std::move(pending1);
        }
        co_return;
    }
    // A copy, so that everything below works from one snapshot across the awaits.
    const AiTurnCheckpoint current = *state.checkpoint;
    // A finished status is final: a write queued behind the finishing one is dropped and cannot
    // set the turn running again.
    if (current.status() == AiTurnCheckpointStatus::completed ||
        current.status() == AiTurnCheckpointStatus::cancelled ||
        current.status() == AiTurnCheckpointStatus::failed) {
        co_return;
    }
    // The timer may have ticked too late to keep the lease, so it must be regained before anything
    // is stored. With no expiry set, this check is skipped.
    if (leaseExpiresAt_ && deps_.clock() >= *leaseExpiresAt_) {
        auto pending2 = renewRunLease(current);
        const bool renewed = co_await std::move(pending2);
        if (!renewed) {
            // The flag is set before the throw, so the writes queued behind return at the top
            // instead of trying the lease again.
            deps_.state->leaseLost = true;
            throw AiTurnCheckpointConflict("The execution lease was lost.");
        }
    }
    // One reading of the clock serves the status choice, the journal event and `updatedAt`, so
    // they agree.
    const AiTimePoint now = deps_.clock();
    FrozenJson execution =
        write.execution ? freezeAiCheckpointJson(*write.execution) : current.executionState();
    const std::optional<AiTimePoint> retryNotBefore =
        execution ? retryTime(*execution) : std::nullopt;

    // After disposal the last saved runner state is carried over and the host is not asked.
    FrozenJson runnerState = current.runnerState();
    if (!state.disposed) {
        Json runner = Json::object();
        AiTaskSessionNotifier* session = deps_.host ? deps_.host->taskSession() : nullptr;
        runner["working"] = AiTaskSession::toJson(session ? session->value() : std::nullopt);
        runner["recoveryReason"] = state.recoveryReason ? Json(*state.recoveryReason) : Json();
        runnerState = freezeAiCheckpointJson(runner);
    }
    // An explicit partial answer wins, then the live reply buffer, then the text already saved.
    std::string partial = write.partialAnswer ? *write.partialAnswer
                          : state.replyBuffer ? *state.replyBuffer
                                              : current.partialAnswer();
    // An explicit status wins. Otherwise a retry time still ahead means waiting: at 12:00:00 a
    // retry time of 12:00:30 gives waitingForCapacity, while from 12:00:30 on the same value gives
    // running.
    AiTurnCheckpointStatus status = write.status ? *write.status
                                    : (retryNotBefore && *retryNotBefore > now)
                                        ? AiTurnCheckpointStatus::waitingForCapacity
                                        : AiTurnCheckpointStatus::running;

    AiTurnCheckpointChanges changes;
    changes.status = status;
    changes.executionState = execution;
    if (write.harness) {
        changes.harnessState = freezeAiCheckpointJson(write.harness->document);
    }
    // Sequence and revision each go up by one from the same snapshot, say 7 and 12 to 8 and 13.
    // That gives no duplicates only because the writes run one at a time.
    changes.journalSequence = current.journalSequence() + 1;
    changes.partialAnswer = std::move(partial);
    if (retryNotBefore) {
        changes.retryNotBefore = retryNotBefore;
    } else {
        changes.clearRetryNotBefore = true;
    }
    changes.revision = current.revision() + 1;
    changes.runnerState = runnerState;
    changes.updatedAt = now;
    AiTurnCheckpoint next = current.copyWith(changes);

    std::vector<AiTurnJournalEvent> events;
    events.emplace_back(next.journalSequence(), reason, now,
                        journalDataForTransition(current, next));
    auto pending3 = deps_.rows->saveCheckpoint(*deps_.store, next, std::move(events),
                                               receiptsForTransition(current, next),
                                               deps_.executorId, std::move(write.updateReply));
    co_await std::move(pending3);
    // The state moves on only after the save succeeded. If the save throws, the next write starts
    // from the old checkpoint and uses the same numbers again.
    deps_.state->checkpoint = std::move(next);
}

// Tries to renew first and to acquire afresh if that is refused. An exception counts as not held,
// so callers only have to look at the result.
Task<bool> AiChatCheckpointWriter::renewRunLease(AiTurnCheckpoint checkpoint) {
    try {
        auto pending4 = deps_.store->renewLease(checkpoint.conversationId(), checkpoint.turnId(),
                                                deps_.executorId);
        bool held = co_await std::move(pending4);
        if (!held) {
            auto pending5 = deps_.store->acquireLease(checkpoint.conversationId(),
                                                      checkpoint.turnId(), deps_.executorId);
            held = co_await std::move(pending5);
        }
        if (!held) {
            co_return false;
        }
        extendLeaseExpiry();
        co_return true;
    } catch (const std::exception& error) {
        if (!deps_.state->disposed && deps_.host) {
            deps_.host->logDiagnostic(std::string("Could not renew AI run lease: ") + error.what());
        }
        co_return false;
    }
}

// Counts from the local clock at the call: a renewal at 12:00:00 holds until 12:01:30, which
// leaves a tick due at 12:00:30 a minute of slack.
void AiChatCheckpointWriter::extendLeaseExpiry() {
    leaseExpiresAt_ =
        deps_.clock() + std::chrono::duration_cast<std::chrono::microseconds>(kLeaseValidity);
}

void AiChatCheckpointWriter::scheduleLeaseRenewal() {
    // The writer owns the timer slot, so a strong pointer in the callback would keep the writer
    // alive through its own timer.
    std::weak_ptr<AiChatCheckpointWriter> weak = weak_from_this();
    renewTimer_.start(deps_.timers->periodic(kRenewEvery, [weak] {
        if (const auto self = weak.lock()) {
            spawn(self->renewTick(), "run lease renewal");
        }
    }));
}

Task<void> AiChatCheckpointWriter::renewTick() {
    auto self = shared_from_this();
    const std::optional<AiTurnCheckpoint> checkpoint = deps_.state->checkpoint;
    if (!checkpoint || isTerminal(checkpoint->status())) {
        co_return;
    }
    auto pending6 = renewRunLease(*checkpoint);
    if (co_await std::move(pending6)) {
        co_return;
    }
    // The flag goes up before the awaited stop, so writes that come to run while the pipeline
    // winds down are dropped.
    deps_.state->leaseLost = true;
    renewTimer_.cancel();
    if (const auto pipeline = deps_.state->pipeline) {
        co_await pipeline->stop();
    }
}

// The order matters. Clearing the expiry keeps the remaining writes from renewing a lease that is
// about to go, and waiting for the tail lets them finish while it is still held. A failed release
// is only logged.
Task<void> AiChatCheckpointWriter::releaseRunLease() {
    auto self = shared_from_this();
    renewTimer_.cancel();
    leaseExpiresAt_.reset();
    try {
        co_await tail_.future();
    } catch (...) {
        // A failed write was reported to whoever waited for it.
    }
    const std::optional<AiTurnCheckpoint> checkpoint = deps_.state->checkpoint;
    if (!checkpoint) {
        co_return;
    }
    try {
        auto pending7 = deps_.store->releaseLease(checkpoint->conversationId(),
                                                  checkpoint->turnId(), deps_.executorId);
        co_await std::move(pending7);
    } catch (const std::exception& error) {
        if (!deps_.state->disposed && deps_.host) {
            deps_.host->logDiagnostic(std::string("Could not release AI run lease: ") +
                                      error.what());
        }
    }
}

// An absent or empty execution state counts as resumable. Otherwise the phase must be one of the
// two pending ones; a missing, non-string or different phase gives false.
bool AiChatCheckpointWriter::isSafeResumePhase(const AiTurnCheckpoint& checkpoint) {
    const FrozenJson& execution = checkpoint.executionState();
    if (!execution || !execution->is_object() || execution->empty()) {
        return true;
    }
    const auto phase = execution->find("phase");
    return phase != execution->end() && phase->is_string() &&
           (*phase == "model_pending" || *phase == "tool_pending");
}

}  // namespace kestrova::ai
