// Ending replies from outside: stop, discarding an interrupted reply, restarting from an earlier
// message, and disposal.
#include <algorithm>
#include <charconv>

#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/tables/ai_chat_edits.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_chat_watches.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"
#include "features/ai/chat/services/ai_chat_reply_rows.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"

namespace kestrova::ai {
namespace {

// The whole text has to be one number: "42" gives 42, while "", "42a", " 42" and a value too large
// for 64 bits give nullopt.
std::optional<std::int64_t> messageIdOf(const std::string& text) {
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Task<void> AiChatSessionController::stop() {
    Task<void> stopping = stopWith(std::string("stopped"));
    co_await std::move(stopping);
}

// Raises the stop flag, notes what the reply has so far, shows the chat as no longer generating,
// and then lets the run stop itself. Only when the run did not complete does it check that the
// stored row was ended. It also works with no run, when the flag alone makes a send or restart
// give up at its next check.
Task<void> AiChatSessionController::stopWith(std::string reason) {
    auto self = shared_from_this();
    stopRequested_ = true;
    if (runConversationId_ && ports_.activeRuns) {
        ports_.activeRuns->unregisterRun(*runConversationId_, turnId());
    }
    // Id and text are noted before the update clears `streamingMessageId_` and before the run is
    // stopped. The local pointer keeps the run alive even when `startRun` resets `run_` during the
    // awaits below.
    const std::shared_ptr<AiChatReplyRun> run = run_;
    const std::optional<std::int64_t> messageId =
        streamingMessageId_ ? streamingMessageId_ : (run ? run->messageId() : std::nullopt);
    const std::string partial = run ? run->partialText() : std::string();
    // Done ahead of the awaits, so the view leaves the generating state without waiting for the
    // run or the disk.
    update([&] {
        isGenerating_ = false;
        streamingMessageId_.reset();
    });
    if (ports_.taskSession) {
        if (AiTaskSessionNotifier* session = ports_.taskSession(taskSessionKey())) {
            session->cancel();
        }
    }
    if (run) {
        co_await run->stop(std::move(reason));
    }
    // A completed run needs no further ending here, and a detached controller writes nothing more.
    if (detached_ || (run && run->completed())) {
        co_return;
    }
    if (run) {
        co_await run->releaseLease();
    }
    // Without a known reply id, as when the stop came during sending, there is no row to end.
    if (!messageId || !ports_.database) {
        co_return;
    }
    const std::optional<db::AiChatMessage> row =
        co_await db::getAiChatMessageById(*ports_.database, *messageId);
    // A stop that meets the reply just as it ended (Enter pressed for the next question while
    // the run still read as generating) is too late: the run's end may already have cleared its
    // checkpoint, so the stored row is what says the reply finished or failed, and it stays so.
    if (!row || row->deleted || row->status == "complete" || row->status == "error") {
        co_return;
    }
    std::string content = partial;
    // Prefers the run's text, then what the row already holds, then a fixed sentence. With an
    // empty partial and a row holding "Hel", the result is "Hel".
    if (content.empty()) {
        content = row->content.empty() ? std::string(kStoppedBeforeCompletion) : row->content;
    }
    // The duration counts from the row's creation, in milliseconds: a row created 2 500 000
    // microseconds ago gives 2500.
    UnsavedStop stopped{
        .messageId = *messageId,
        .content = std::move(content),
        .partial = partial,
        .generationDurationMs = (DateTime::now().epochMicros - row->createdAt.epochMicros) / 1000};
    // The run's stop write cancels the saved turn; when the database refused it, the turn is
    // still unfinished and is cancelled together with the row.
    if (checkpoint_ && !isTerminal(checkpoint_->status()) &&
        checkpoint_->replyMessageId() == std::to_string(*messageId)) {
        stopped.turnConversationId = checkpoint_->conversationId();
        stopped.turnId = checkpoint_->turnId();
    }
    try {
        // Passes a copy, so that `stopped` is still whole for `keepUnsavedStop` if the write
        // throws.
        Task<void> write = saveUnsavedReply(stopped);
        co_await std::move(write);
    } catch (...) {
        diagnostic("Could not save the stopped reply: " + describeError(std::current_exception()));
        keepUnsavedStop(std::move(stopped));
        co_return;
    }
    co_await triggerChatSync(std::string("assistant-message-stopped"));
}

// Stores a reply the disk refused once: a stop as stopped, a pause as an interrupted reply is
// (the row ended with what arrived, the turn kept to resume with the pause's reason, which the
// next start says again). Under the turn's lease, and only while no other session ended it.
Task<void> AiChatSessionController::saveUnsavedReply(UnsavedStop entry) {
    auto self = shared_from_this();
    // `pausedReason` is what tells the two kinds apart. The row ends as "cancelled" for both, but
    // a paused turn is saved as `needsAction` and a stopped one as `cancelled`.
    const bool paused = entry.pausedReason.has_value();
    db::AiChatMessageUpdate ended{.messageId = entry.messageId,
                                  .content = entry.content,
                                  .status = "cancelled",
                                  .generationDurationMs = entry.generationDurationMs,
                                  .touchConversation = true};
    const std::shared_ptr<AiTurnCheckpointStore> store = ports_.checkpointStore;
    // With no saved turn attached there is nothing to guard with a lease, so the row is updated on
    // its own.
    if (!entry.turnId || !entry.turnConversationId || !store) {
        // Values are built before awaiting: g++ 12 mishandles temporaries in co_await.
        Task<void> write = db::updateAiChatMessage(*ports_.database, std::move(ended));
        co_await std::move(write);
        co_return;
    }
    const std::string conversation = *entry.turnConversationId;
    const std::string turn = *entry.turnId;
    // A refused lease does not end the work: the turn is still loaded, because one that is gone or
    // already over needs only its row written, which the last branch does without the lease.
    const bool held = co_await store->acquireLease(conversation, turn, executorId_);
    std::exception_ptr failure;
    std::optional<AiTurnCheckpoint> written;
    try {
        const std::optional<AiTurnCheckpoint> saved = co_await store->load(conversation, turn);
        if (saved && !isTerminal(saved->status())) {
            // Another session took the turn up meanwhile: the reply is its own to end.
            if (held) {
                const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(
                    std::chrono::system_clock::now());
                AiTurnCheckpointChanges changes;
                changes.status = paused ? AiTurnCheckpointStatus::needsAction
                                        : AiTurnCheckpointStatus::cancelled;
                changes.partialAnswer = entry.partial;
                if (paused) {
                    // The saved state is frozen, so a copy is edited. Its other keys survive and
                    // only "recoveryReason" is set; a state that is not an object is replaced by
                    // an empty one.
                    const FrozenJson& runnerState = saved->runnerState();
                    Json runner =
                        runnerState && runnerState->is_object() ? *runnerState : Json::object();
                    runner["recoveryReason"] = *entry.pausedReason;
                    changes.runnerState = freezeAiCheckpointJson(runner);
                }
                // The event below carries the same number as the new checkpoint: a journal at 7
                // moves to 8 and the event is 8. The revision goes up by one as well.
                changes.journalSequence = saved->journalSequence() + 1;
                changes.revision = saved->revision() + 1;
                changes.updatedAt = now;
                const AiTurnCheckpoint next = saved->copyWith(changes);
                std::vector<AiTurnJournalEvent> events;
                events.emplace_back(next.journalSequence(),
                                    std::string(paused ? "recovery_paused" : "stopped"), now);
                AiDatabaseReplyRows rows(ports_.database);
                // The checkpoint, its event and the row update go through one call, not through
                // separate writes started here.
                Task<void> write = rows.saveCheckpoint(*store, next, std::move(events), {},
                                                       executorId_, std::move(ended));
                co_await std::move(write);
                // Only a pause is remembered for resuming; the checkpoint of a stopped turn is
                // dropped by `settleUnsavedStops`.
                if (paused) {
                    written = next;
                }
            }
        } else {
            // The turn is missing or already over, so only the row still lacks its ending.
            Task<void> write = db::updateAiChatMessage(*ports_.database, std::move(ended));
            co_await std::move(write);
        }
    } catch (...) {
        // `co_await` is not permitted inside a catch handler, so the error waits here until the
        // lease has been given back.
        failure = std::current_exception();
    }
    if (held) {
        try {
            co_await store->releaseLease(conversation, turn, executorId_);
        } catch (...) {
            // The lease binds nobody once the turn ended or waits for the user: it only runs out.
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // A paused turn stays this session's to resume: its checkpoint is the one just written.
    if (written && checkpoint_ && checkpoint_->turnId() == written->turnId() &&
        checkpoint_->conversationId() == written->conversationId()) {
        checkpoint_ = written;
    }
}

// Queues a reply that paused, as `stopWith` queues one that was stopped; nothing is written yet.
// The turn's ids are attached only when the turn is unfinished and belongs to this message.
// Without them `saveUnsavedReply` updates just the row.
void AiChatSessionController::replyUnsaved(std::int64_t messageId, const std::string& partial,
                                           std::int64_t durationMs,
                                           const std::optional<AiTurnCheckpoint>& turn,
                                           const std::string& reason) {
    UnsavedStop paused{.messageId = messageId,
                       .content = partial,
                       .partial = partial,
                       .generationDurationMs = durationMs,
                       .pausedReason = reason};
    if (turn && !isTerminal(turn->status()) &&
        turn->replyMessageId() == std::to_string(messageId)) {
        paused.turnConversationId = turn->conversationId();
        paused.turnId = turn->turnId();
    }
    keepUnsavedStop(std::move(paused));
}

// Holds one entry per message, so a later one for the same id replaces the earlier. The first
// entry starts the timer; further ones join the wait in progress and leave its delay as it is.
void AiChatSessionController::keepUnsavedStop(UnsavedStop stop) {
    if (disposed_) {
        return;
    }
    // Read before `stop` is moved into the map.
    const std::int64_t id = stop.messageId;
    unsavedStops_[id] = std::move(stop);
    // Corrects the rows already in memory; later deliveries are corrected by the listener in
    // `switchConversation`.
    update([&] { showUnsavedStops(messages_); });
    if (!unsavedStopRetry_.isSet()) {
        unsavedStopDelay_ = kUnsavedStopFirstRetry;
        scheduleUnsavedStopRetry();
    }
}

// Lays the waiting endings over rows that the database still reports as "streaming", in place and
// without writing. For example, row 12, streaming and empty, is shown as "cancelled" with the
// queued text and duration. Rows without an entry are not touched.
void AiChatSessionController::showUnsavedStops(std::vector<db::AiChatMessage>& rows) {
    for (db::AiChatMessage& row : rows) {
        const auto it = unsavedStops_.find(row.id);
        if (it == unsavedStops_.end()) {
            continue;
        }
        if (row.status != "streaming") {
            // Stored as ended by now (a discard, a restart of the turn): nothing waits.
            unsavedStops_.erase(it);
            continue;
        }
        row.status = "cancelled";
        row.content = it->second.content;
        row.generationDurationMs = it->second.generationDurationMs;
    }
}

// Paused entries do not count, since their turn can still be resumed. An entry without turn ids
// cannot match, because an empty optional never equals a value.
bool AiChatSessionController::stopUnsaved(const AiTurnCheckpoint& checkpoint) const {
    return std::any_of(unsavedStops_.begin(), unsavedStops_.end(), [&](const auto& entry) {
        return !entry.second.pausedReason && entry.second.turnId == checkpoint.turnId() &&
               entry.second.turnConversationId == checkpoint.conversationId();
    });
}

// The timer holds only a weak pointer, so waiting does not keep the controller alive. The spawned
// coroutine receives its strong pointer as a parameter: parameters are copied into the coroutine
// frame, while the captures of a temporary lambda would be gone after the first suspension.
void AiChatSessionController::scheduleUnsavedStopRetry() {
    const std::shared_ptr<TimerSource> timers =
        ports_.timers ? ports_.timers : mainLoopTimerSource();
    std::weak_ptr<AiChatSessionController> weak = weak_from_this();
    unsavedStopRetry_.start(timers->oneShot(unsavedStopDelay_, [weak] {
        if (const auto self = weak.lock()) {
            // Cleared before settling, so that the test further down can tell whether another
            // timer was started in the meantime.
            self->unsavedStopRetry_.clear();
            spawn(
                [](std::shared_ptr<AiChatSessionController> held) -> Task<void> {
                    co_await held->settleUnsavedStops();
                    if (!held->unsavedStops_.empty() && !held->disposed_ &&
                        !held->unsavedStopRetry_.isSet()) {
                        // The wait doubles after each round that leaves something unsaved, d, 2d,
                        // 4d and so on, up to `kUnsavedStopLastRetry`.
                        held->unsavedStopDelay_ =
                            std::min(held->unsavedStopDelay_ * 2, kUnsavedStopLastRetry);
                        held->scheduleUnsavedStopRetry();
                    }
                }(self),
                "stopped reply save");
        }
    }));
}

// Called by the timer and before a new send or restart. `settlingStops_` allows one pass at a
// time; a second caller returns at once and does not wait for the first. An entry whose save fails
// stays queued while the others are still tried.
Task<void> AiChatSessionController::settleUnsavedStops() {
    auto self = shared_from_this();
    if (settlingStops_ || unsavedStops_.empty() || disposed_ || detached_ || !ports_.database) {
        co_return;
    }
    settlingStops_ = true;
    // The entries are copied because each save suspends, and a new stop or a row delivery may
    // change the map meanwhile and invalidate an iterator into it.
    std::vector<UnsavedStop> waiting;
    for (const auto& [id, stop] : unsavedStops_) {
        waiting.push_back(stop);
    }
    bool saved = false;
    for (UnsavedStop& stop : waiting) {
        try {
            Task<void> write = saveUnsavedReply(stop);
            co_await std::move(write);
        } catch (...) {
            // Still no room: the next try comes with the timer.
            continue;
        }
        saved = true;
        unsavedStops_.erase(stop.messageId);
        // A paused reply's turn still waits to resume; a stopped one's is over.
        if (!stop.pausedReason && checkpoint_ && stop.turnId == checkpoint_->turnId() &&
            !isTerminal(checkpoint_->status())) {
            checkpoint_.reset();
            recoveryReason_.reset();
        }
    }
    settlingStops_ = false;
    // One notification and one sync trigger cover the whole pass, and none is sent when nothing
    // was saved.
    if (saved) {
        notify();
        co_await triggerChatSync(std::string("assistant-message-stopped"));
    }
}

// Returns the turn as loaded under the lease, or nullopt when this controller must not run it. The
// lease is kept only with a returned checkpoint; on the other paths it was not gained or is given
// back.
Task<std::optional<AiTurnCheckpoint>> AiChatSessionController::acquireRunLease(
    AiTurnCheckpoint checkpoint) {
    if (!ports_.checkpointStore) {
        co_return std::nullopt;
    }
    const bool acquired = co_await ports_.checkpointStore->acquireLease(
        checkpoint.conversationId(), checkpoint.turnId(), executorId_);
    if (!acquired) {
        co_await onRunLeaseBusy(checkpoint);
        co_return std::nullopt;
    }
    std::optional<AiTurnCheckpoint> reloaded;
    std::exception_ptr failure;
    try {
        // The caller's copy may be old: another session could have moved the turn on, or ended it,
        // before the lease became free.
        reloaded =
            co_await ports_.checkpointStore->load(checkpoint.conversationId(), checkpoint.turnId());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await ports_.checkpointStore->releaseLease(checkpoint.conversationId(),
                                                      checkpoint.turnId(), executorId_);
        std::rethrow_exception(failure);
    }
    // A stop or disposal during the waits, or a turn that is gone or over, leads to the release
    // below, so that the lease is not held for nothing.
    if (!disposed_ && !stopRequested_ && reloaded && !isTerminal(reloaded->status())) {
        checkpoint_ = reloaded;
        leaseLost_ = false;
        awaitingLease_ = false;
        co_return reloaded;
    }
    co_await ports_.checkpointStore->releaseLease(checkpoint.conversationId(), checkpoint.turnId(),
                                                  executorId_);
    co_return std::nullopt;
}

// Reads the turn again to learn why the lease was refused. An unfinished turn is kept, marked as
// waiting and passed to `leaseWaiter`; one that has ended or vanished is dropped along with its
// recovery reason.
Task<void> AiChatSessionController::onRunLeaseBusy(AiTurnCheckpoint checkpoint,
                                                   std::string busyNotice) {
    auto self = shared_from_this();
    const std::optional<AiTurnCheckpoint> reloaded =
        co_await ports_.checkpointStore->load(checkpoint.conversationId(), checkpoint.turnId());
    if (disposed_) {
        co_return;
    }
    if (reloaded && !isTerminal(reloaded->status())) {
        update([&] {
            checkpoint_ = reloaded;
            awaitingLease_ = true;
            recoveryReason_ = "This reply is waiting for its previous session to end.";
        });
        notice(busyNotice);
        if (ports_.leaseWaiter) {
            co_await ports_.leaseWaiter(*reloaded);
        }
    } else {
        update([&] {
            checkpoint_.reset();
            recoveryReason_.reset();
            awaitingLease_ = false;
        });
    }
}

// Finds the lease through `checkpoint_`, so it must run before that is reset. Afterwards it does
// nothing, which lets `discardPendingRecovery` call it again at its end.
Task<void> AiChatSessionController::releaseRunLease() {
    if (!ports_.checkpointStore || !checkpoint_ || detached_) {
        co_return;
    }
    co_await ports_.checkpointStore->releaseLease(checkpoint_->conversationId(),
                                                  checkpoint_->turnId(), executorId_);
}

// Ends an interrupted turn for good, under its lease, so that a new message can start. It sets
// `isSending_` as a send does, which keeps other sends out meanwhile. If the lease is not gained,
// nothing is written, and callers check `pendingRecovery` again to see the outcome.
Task<void> AiChatSessionController::discardPendingRecovery() {
    auto self = shared_from_this();
    const std::optional<AiTurnCheckpoint> pending = pendingRecovery();
    if (!pending || !isIdle()) {
        co_return;
    }
    beginTurn();
    update([&] { isSending_ = true; });
    std::exception_ptr failure;
    try {
        const std::optional<AiTurnCheckpoint> reloaded = co_await acquireRunLease(*pending);
        // A reply id that is not a number leaves the message row alone; the turn itself is still
        // cancelled.
        const std::optional<std::int64_t> replyId =
            reloaded ? messageIdOf(reloaded->replyMessageId()) : std::nullopt;
        const std::string content = reloaded && !reloaded->partialAnswer().empty()
                                        ? reloaded->partialAnswer()
                                        : std::string(kStoppedBeforeCompletion);
        bool handled = false;
        if (reloaded && ports_.replies) {
            Task<bool> discarding = ports_.replies->discard(*reloaded, replyId, content);
            // False means the turn was not dealt with, and the branch below then cancels the
            // checkpoint and the row itself.
            handled = co_await std::move(discarding);
            if (handled) {
                update([&] {
                    checkpoint_.reset();
                    recoveryReason_.reset();
                });
            }
        }
        if (reloaded && !handled) {
            AiTurnCheckpointChanges changes;
            changes.status = AiTurnCheckpointStatus::cancelled;
            changes.revision = reloaded->revision() + 1;
            changes.updatedAt = std::chrono::time_point_cast<std::chrono::microseconds>(
                std::chrono::system_clock::now());
            const AiTurnCheckpoint cancelled = reloaded->copyWith(changes);
            Task<void> save = ports_.checkpointStore->save(
                cancelled, std::vector<AiTurnJournalEvent>{}, std::vector<AiTurnOperationReceipt>{},
                std::optional<std::string>(executorId_));
            co_await std::move(save);
            // Kept until `releaseRunLease` has read the ids from it; the update after that clears
            // it.
            checkpoint_ = cancelled;
            if (replyId && ports_.database) {
                db::AiChatMessageUpdate reply{
                    .messageId = *replyId, .content = content, .status = "cancelled"};
                Task<void> write = db::updateAiChatMessage(*ports_.database, std::move(reply));
                co_await std::move(write);
            }
            co_await releaseRunLease();
            update([&] {
                checkpoint_.reset();
                recoveryReason_.reset();
            });
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        // Covers the path where an exception skipped the release above. The first error is the one
        // reported: a failed release counts only when nothing failed before it.
        co_await releaseRunLease();
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    clearTurnSnapshot();
    // The restored working line belonged to the discarded run: it stops with it.
    if (!checkpoint_ && ports_.taskSession) {
        if (AiTaskSessionNotifier* session = ports_.taskSession(taskSessionKey())) {
            session->cancel();
        }
    }
    update([&] { isSending_ = false; });
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Without `editedContent` the id names a reply to be generated again; with it, the id names the
// user message that gets the new text. Errors end in a notice and are not thrown, unlike in
// `submit`.
Task<void> AiChatSessionController::restartFrom(std::int64_t messageId,
                                                std::optional<std::string> editedContent,
                                                std::function<void()> onAccepted) {
    auto self = shared_from_this();
    if (!isIdle() || !activeConversation()) {
        co_return;
    }
    if (const auto pending = pendingRecovery()) {
        const auto& state = pending->executionState();
        // A turn interrupted while a tool was running is not discarded: the user is asked to check
        // that action, and the turn stays pending.
        const bool toolRunning = state && state->is_object() && state->contains("phase") &&
                                 state->at("phase") == "tool_running";
        if (toolRunning) {
            notice("Check the interrupted action before starting a new request.");
            co_return;
        }
        co_await discardPendingRecovery();
        if (pendingRecovery() || !isIdle()) {
            co_return;
        }
    }
    // Taken after the discard, so that any switch of conversation from here on makes `restartBody`
    // give up.
    const std::uint64_t epoch = epoch_;
    beginTurn();
    update([&] { isSending_ = true; });
    bool ran = false;
    try {
        // `ran` goes by reference so that its value survives an exception. As long as it is false,
        // the handler below has to release the chat turn that `restartBody` may have begun.
        co_await restartBody(messageId, std::move(editedContent), std::move(onAccepted), epoch,
                             ran);
    } catch (...) {
        diagnostic("Failed to restart AI chat turn: " + describeError(std::current_exception()));
        if (!disposed_) {
            notice("Could not resend this message. Please try again.", true);
        }
        if (!ran && ports_.releaseChatTurn && !detached_) {
            ports_.releaseChatTurn(turnId());
        }
    }
    clearTurnSnapshot();
    update([&] { isSending_ = false; });
}

// Goes through the same stages as `send`, but adds no row: it finds the user message, restarts the
// chat from it in the database and runs a reply with the history loaded afterwards.
Task<void> AiChatSessionController::restartBody(std::int64_t messageId,
                                                std::optional<std::string> editedContent,
                                                std::function<void()> onAccepted,
                                                std::uint64_t epoch, bool& ran) {
    // Evaluated anew at each use. A changed epoch means that the conversation was switched or the
    // controller disposed since `restartFrom` began.
    const auto abandoned = [&] { return disposed_ || stopRequested_ || epoch_ != epoch; };
    co_await defaultSettingsLoad_.future();
    if (abandoned()) {
        co_return;
    }
    // A reply stopped on a full disk still reads "streaming" in the database until it is saved.
    co_await settleUnsavedStops();
    if (abandoned()) {
        co_return;
    }
    // Fixes the settings for the whole turn, as `submit` does for a send.
    turnSettings_ = currentSettings();
    if (!co_await checkReadiness(*turnSettings_) || !ports_.database) {
        co_return;
    }
    // Copied, because `conversationId_` may change while the steps below wait.
    const std::string conversation = *conversationId_;
    // Named, not a temporary of the co_await: g++ 12 can destroy such temporaries twice.
    Task<std::vector<db::AiChatMessage>> read =
        db::watchAiChatMessages(*ports_.database, conversation, 0).first();
    const std::vector<db::AiChatMessage> rows = co_await std::move(read);
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const db::AiChatMessage& m) { return m.id == messageId; });
    // Nothing restarts from a message that is gone or from a reply that is still being written.
    if (row == rows.end() || row->status == "streaming") {
        co_return;
    }
    const db::AiChatMessage* userMessage = nullptr;
    if (!editedContent) {
        if (row->role != "assistant") {
            co_return;
        }
        // A reverse iterator made from `row` starts at the element before it, so this finds the
        // nearest earlier question. With user 1, assistant 2, user 3 and assistant 4, restarting
        // reply 4 picks 3.
        for (auto it = std::make_reverse_iterator(row); it != rows.rend(); ++it) {
            if (it->role == "user") {
                userMessage = &*it;
                break;
            }
        }
    } else if (row->role == "user") {
        userMessage = &*row;
    }
    if (userMessage == nullptr) {
        co_return;
    }
    // An edited message keeps the attachments of its stored row; only the text changes.
    const std::vector<AiIngestedAttachment> attachments = attachmentsOf(*userMessage);
    std::string text = editedContent ? *editedContent : userMessage->content;
    if (text::trim(text).empty()) {
        if (attachments.empty()) {
            co_return;
        }
        text = kDescribeAttachedImage;
    }
    const std::string modelId = turnSettings_->chatModelId;
    // From here to the start of the run each early return calls `releaseHold`, and an exception is
    // covered by the handler in `restartFrom`.
    if (ports_.beginChatTurn) {
        ports_.beginChatTurn(isCloudChatModelId(modelId), conversation, modelId, turnId());
    }
    const auto releaseHold = [&] {
        if (ports_.releaseChatTurn && !detached_) {
            ports_.releaseChatTurn(turnId());
        }
    };
    if (abandoned()) {
        releaseHold();
        co_return;
    }
    // The stored conversation changes here for the first time. An empty result means it was not
    // restarted, so `onAccepted` is not called.
    const std::optional<db::AiChatMessage> restarted = co_await db::restartAiChatFromUserMessage(
        *ports_.database, conversation, editedContent, userMessage->id);
    if (!restarted) {
        releaseHold();
        co_return;
    }
    if (ports_.forgetQueuedReviews) {
        ports_.forgetQueuedReviews(conversation);
    }
    co_await triggerChatSync(std::string("chat-turn-restarted"));
    if (abandoned()) {
        releaseHold();
        co_return;
    }
    if (onAccepted) {
        onAccepted();
    }
    startTaskSession(text);
    // Loaded after the restart, so the history comes from the rows as the restart left them.
    std::vector<LocalAiChatMessage> history = co_await loadTurnHistory(conversation, text);
    if (abandoned()) {
        releaseHold();
        co_return;
    }
    // Set right before the run starts; from then on `restartFrom` no longer releases the chat
    // turn.
    ran = true;
    co_await startRun(attachments, std::move(history), std::move(text));
}

Task<void> AiChatSessionController::dispose() {
    // Held before the task starts: a caller may let go of the controller right after asking
    // (the coordinator empties its table as it disposes), and the task runs later.
    return disposeHeld(shared_from_this());
}

Task<void> AiChatSessionController::disposeHeld(std::shared_ptr<AiChatSessionController> self) {
    if (self->disposed_) {
        co_return;
    }
    // `run_` is tested as well, because `stopWith` lowers `isGenerating_` while the run may still
    // be winding down.
    const bool generating = self->isGenerating_ || self->run_ != nullptr;
    if (generating) {
        co_await self->stopWith(std::string("disposed"));
    }
    // Set only after the stop has finished, since `keepUnsavedStop` and `settleUnsavedStops` do
    // nothing once this is true.
    self->disposed_ = true;
    self->unsavedStopRetry_.cancel();
    // Makes a switch or restart that is still waiting see a different epoch and give up.
    ++self->epoch_;
    // Leaving the conversation lets its background review run (not at exit: nothing may start).
    if (!self->detached_ && self->conversationId_ && self->ports_.conversationLeft) {
        self->ports_.conversationLeft(*self->conversationId_);
    }
    self->messagesSubscription_.reset();
    self->listeners_.clear();
}

}  // namespace kestrova::ai
