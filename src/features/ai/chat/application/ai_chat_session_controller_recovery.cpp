// Saved-run recovery in one conversation: resuming a saved reply under its lease, the checks a
// resume must pass against the account, model, settings and context of today, marking a reply
// interrupted, restoring its task session, keeping the lease alive, and closing for exit.
#include <charconv>
#include <utility>

#include "core/log/debug_log.h"
#include "db/app_database.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_chats.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/services/ai_chat_checkpoint_writer.h"
#include "features/ai/chat/services/ai_chat_reply_rows.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/ai/harness/common/ai_harness_turn.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"
#include "features/ai/harness/tasks/ai_task_session.h"

namespace kestrova::ai {
namespace {

constexpr const char* kResumingInterruptedReply =
    "Picking up the reply that was interrupted when Kestrova closed.";

// This text is also a marker: markRunInterrupted stores it in recoveryReason_, and accountChanged
// compares against it to decide whether a reply may be checked again. Both must go on using this
// constant.
constexpr const char* kReadyToResume =
    "This reply was interrupted. Its saved work is ready to resume.";

constexpr const char* kIncompatibleVersion =
    "The saved reply is incompatible with this version. Start a new reply.";

// Gives nullopt when the state is absent, is not an object or holds no string under "phase", so a
// caller can compare the result with a phase name without checking the shape first.
std::optional<std::string> phaseOf(const AiTurnCheckpoint& checkpoint) {
    const FrozenJson& state = checkpoint.executionState();
    if (!state || !state->is_object()) {
        return std::nullopt;
    }
    const auto it = state->find("phase");
    return it != state->end() && it->is_string() ? std::optional(it->get<std::string>())
                                                 : std::nullopt;
}

// Null and {} both count as empty, but an empty array does not. validateSavedRun relies on this to
// skip the model check when no execution state was saved.
bool emptyObject(const FrozenJson& json) {
    return !json || (json->is_object() && json->empty());
}

// The pointer leads into the given JSON and is valid only while that JSON lives. A key that holds
// a JSON null is still found, so callers have to check the type as well as the pointer.
const Json* member(const FrozenJson& json, const char* key) {
    if (!json || !json->is_object()) {
        return nullptr;
    }
    const auto it = json->find(key);
    return it == json->end() ? nullptr : &*it;
}

// The whole text must be one number that fits 64 bits: "42" gives 42, while "", "42a" and " 42"
// give nullopt, as does a value out of range.
std::optional<std::int64_t> parseId(const std::string& text) {
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

AiTimePoint nowPoint() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

}  // namespace

Task<void> AiChatSessionController::turnDone() const {
    if (!turnDone_) {
        co_return;
    }
    // The wait uses a copy of the completer, so resetting or replacing turnDone_ meanwhile does
    // not take away what is being awaited.
    const Completer<> done = *turnDone_;
    co_await done.future();
}

// Undoes the three fields set by awaitPreviousSession. The flag is tested first so that a call
// outside such a wait cannot wipe the checkpoint or reason of another state.
void AiChatSessionController::endLeaseWait() {
    if (!awaitingLease_) {
        return;
    }
    checkpoint_.reset();
    recoveryReason_.reset();
    awaitingLease_ = false;
    if (!disposed_) {
        notify();
    }
}

// Shows a reply whose lease is still held elsewhere. The fields and the task session are set
// before notify, so listeners see the whole waiting state at once. While awaitingLease_ is set,
// accountChanged leaves the reply alone.
void AiChatSessionController::awaitPreviousSession(const AiTurnCheckpoint& checkpoint) {
    checkpoint_ = checkpoint;
    awaitingLease_ = true;
    recoveryReason_ = "This reply is waiting for its previous session to end.";
    restoreTaskSession(checkpoint);
    if (!disposed_) {
        notify();
    }
}

// Passes automatic as false, which lets resumeBody take up even a reply whose status is
// needsAction; an automatic resume normally stops at that status.
Task<void> AiChatSessionController::resumePendingRun() {
    const std::optional<AiTurnCheckpoint> pending = pendingRecovery();
    if (!pending || !isIdle() || !AiChatCheckpointWriter::isSafeResumePhase(*pending)) {
        co_return;
    }
    Task<void> resume = resumeSavedRun(*pending, false);
    co_await std::move(resume);
}

// Wraps resumeBody so that the lease, timer, snapshot and sending flag are cleaned up however the
// body ends. The turn marked in accountHeldTurn_ is used up here: if the mark names turn A and
// turn B is resumed, the mark is cleared and B does not count as held.
Task<void> AiChatSessionController::resumeSavedRun(AiTurnCheckpoint checkpoint, bool automatic) {
    auto self = shared_from_this();
    // A reply paused on a full disk is stored so before it is taken up again.
    co_await settleUnsavedStops();
    // The state is tested after the wait above, because another turn may have begun while this
    // coroutine was suspended.
    if (!isIdle()) {
        co_return;
    }
    // Any resume of the turn uses up what an earlier one held for the account: it never runs
    // twice.
    const bool heldForAccount =
        std::exchange(accountHeldTurn_, std::nullopt) == checkpoint.turnId() && automatic;
    beginTurn();
    update([&] { isSending_ = true; });
    // C++ allows no co_await inside a catch handler, so the exception is kept here and rethrown
    // once the awaited clean-up is done.
    std::exception_ptr failure;
    try {
        Task<void> body = resumeBody(std::move(checkpoint), automatic, heldForAccount);
        co_await std::move(body);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        // The lease is released even after a failed body. An error from the release is reported
        // only if the body had none, so the first cause is not covered up.
        co_await releaseRunLease();
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    leaseRenewTimer_.reset();
    clearTurnSnapshot();
    resumedTurnId_.reset();
    update([&] { isSending_ = false; });
    // A change of account during the turn was only noted by accountChanged. It is checked now that
    // the turn is over, and the exchange clears the note so that it starts one check only.
    if (std::exchange(accountChangedWhileBusy_, false)) {
        spawn(accountChanged(), "AI saved reply account check");
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Checks a waiting reply again under the new account. It ends in one of three ways: the reply
// resumes, its mark switches between needing the account and being ready, or everything stays as
// it was.
Task<void> AiChatSessionController::accountChanged() {
    auto self = shared_from_this();
    if (disposed_) {
        co_return;
    }
    if (!isIdle()) {
        accountChangedWhileBusy_ = true;
        co_return;
    }
    const std::optional<AiTurnCheckpoint> pending = pendingRecovery();
    if (!pending || awaitingLease_ || !AiChatCheckpointWriter::isSafeResumePhase(*pending)) {
        co_return;
    }
    // Only the two marks the account decides between: any other refusal stays as it was found.
    const bool askedForAccount = recoveryReason_ == std::string(kResumeNeedsItsAccount);
    if (!askedForAccount && recoveryReason_ != std::string(kReadyToResume)) {
        co_return;
    }
    update([&] { isSending_ = true; });
    std::exception_ptr failure;
    bool resumes = false;
    try {
        Task<std::optional<std::string>> validating = validateSavedRun(*pending);
        const std::optional<std::string> reason = co_await std::move(validating);
        const bool needsAccount = reason == std::string(kResumeNeedsItsAccount);
        // Held back only for the account: it goes on now as a start that had read it would
        // have let it, so how fast the keyring answered changes nothing.
        resumes = !reason && askedForAccount && accountHeldTurn_ == pending->turnId();
        // Writes only when the mark has to flip. A reply that asked for its account and now passes
        // becomes ready, and a ready one whose account no longer matches starts asking for it. If
        // validation refuses for another reason, the stored mark is kept.
        if (!disposed_ && !resumes && (needsAccount || !reason) &&
            needsAccount != askedForAccount) {
            Task<void> marking = markRunInterrupted(
                *pending, needsAccount
                              ? std::optional<std::string>(std::string(kResumeNeedsItsAccount))
                              : std::nullopt);
            co_await std::move(marking);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    update([&] { isSending_ = false; });
    if (failure) {
        diagnostic("Could not check a saved reply against the account: " + describeError(failure));
        co_return;
    }
    // The pending reply is read again because it may have been replaced or dropped during the
    // awaits. Only the same turn may go on, and it does so from its latest checkpoint.
    const std::optional<AiTurnCheckpoint> still = pendingRecovery();
    if (!resumes || disposed_ || !still || still->turnId() != pending->turnId()) {
        co_return;
    }
    try {
        // This counts as automatic, yet a reply marked needsAction can still go on: its turn id is
        // in accountHeldTurn_, which resumeSavedRun turns into heldForAccount.
        Task<void> resume = resumeSavedRun(*still, true);
        co_await std::move(resume);
    } catch (...) {
        diagnostic("Could not recover saved reply: " + describeError(std::current_exception()));
    }
}

// Takes the lease, validates, then either starts the run or marks the reply interrupted. After the
// lease is taken, the work uses the checkpoint that acquireRunLease returned, not the one passed
// in.
Task<void> AiChatSessionController::resumeBody(AiTurnCheckpoint checkpoint, bool automatic,
                                               bool heldForAccount) {
    // Validation compares the saved model and access with the current settings, so the defaults
    // have to be loaded before it.
    co_await defaultSettingsLoad_.future();
    if (disposed_ || stopRequested_) {
        co_return;
    }
    const std::optional<AiTurnCheckpoint> held = co_await acquireRunLease(checkpoint);
    if (!held) {
        co_return;
    }
    // Renewal starts before validation, which waits on the database and on a port; the lease could
    // otherwise run out during the checks.
    startLeaseRenewal();
    std::optional<std::string> reason;
    try {
        Task<std::optional<std::string>> validating = validateSavedRun(*held);
        reason = co_await std::move(validating);
    } catch (...) {
        // Saved data that cannot be read throws during validation. It is turned into a refusal
        // here, so the reply still gets marked with a message for the user.
        reason = kIncompatibleVersion;
    }
    // Each of these can change during the awaits above. After a lost lease in particular, nothing
    // more is written for this turn from here.
    if (disposed_ || stopRequested_ || leaseLost_) {
        co_return;
    }
    const bool safe = AiChatCheckpointWriter::isSafeResumePhase(*held);
    // A run cut where it cannot go on says so: asking to sign in (the account may not even be
    // read yet at a start) or to show sensitive notes would promise a resume that never comes.
    if (!safe && reason &&
        (*reason == kResumeNeedsItsAccount || *reason == kResumeNeedsSensitiveNotes)) {
        reason.reset();
    }
    // A reply this session held back for its account was marked for the user only for that.
    const bool wouldResume = safe && (!automatic || heldForAccount ||
                                      held->status() != AiTurnCheckpointStatus::needsAction);
    // Remembers a turn that would have gone on under its own account, so that accountChanged can
    // resume it by itself once that account is back.
    if (reason == std::string(kResumeNeedsItsAccount) && wouldResume) {
        accountHeldTurn_ = held->turnId();
    }
    // With no refusal, a resume by the user needs only a safe phase. An automatic one also needs a
    // status other than needsAction, unless this session had held the reply back for its account.
    if (!reason && wouldResume) {
        // The run takes the row over: its own writes store it from here on.
        std::erase_if(unsavedStops_, [&](const auto& entry) {
            return entry.second.pausedReason && entry.second.turnId == held->turnId();
        });
        restoreTaskSession(*held);
        resumedTurnId_ = held->turnId();
        const Json* saved = member(held->config(), "settings");
        // The turn goes on with the settings it was saved with, so a change made since then does
        // not alter a reply halfway through.
        turnSettings_ = saved ? AiChatModelSettings::fromJson(*saved) : currentSettings();
        const AiHarnessTurn turn = AiHarnessTurn::fromJson(*held->request());
        if (snapshot_) {
            const Json* desktop = member(held->config(), "isDesktop");
            // A missing or non-boolean value counts as false.
            snapshot_->workspace.isDesktop =
                desktop && desktop->is_boolean() && desktop->get<bool>();
        }
        update([&] { recoveryReason_.reset(); });
        if (automatic) {
            // A reply that goes on by itself after a restart is said, not left to surprise.
            notice(kResumingInterruptedReply, false);
        }
        startLeaseRenewal();
        // Set before startRun, because the call itself passes on only the prompt of the saved
        // turn.
        resumeCheckpoint_ = held;
        Task<void> run = startRun({}, {}, turn.prompt);
        co_await std::move(run);
        co_return;
    }
    // Reached only by an automatic resume of a needsAction reply that passes today's checks. Its
    // stored reason is brought back, so the user reads the same message after a restart instead of
    // a general one.
    if (!reason && automatic && safe) {
        // A refusal the checks above just lifted (its account signed in, sensitive notes shown)
        // is not said again.
        if (const Json* saved = member(held->runnerState(), "recoveryReason");
            saved && saved->is_string() && *saved != kResumeNeedsItsAccount &&
            *saved != kResumeNeedsSensitiveNotes) {
            reason = saved->get<std::string>();
        }
    }
    Task<void> marking = markRunInterrupted(*held, reason);
    co_await std::move(marking);
}

// Returns the first refusal found, or nullopt if the reply may resume. The order of the checks
// therefore decides which message is shown when several apply. Saved data that is malformed may
// throw instead, and both callers catch that.
Task<std::optional<std::string>> AiChatSessionController::validateSavedRun(
    AiTurnCheckpoint checkpoint) {
    auto self = shared_from_this();
    const AiHarnessTurn turn = AiHarnessTurn::fromJson(*checkpoint.request());
    if (turn.conversationId && *turn.conversationId != checkpoint.conversationId()) {
        co_return "The saved reply is incompatible with this conversation. Start a new reply.";
    }
    const std::optional<std::int64_t> replyId = parseId(checkpoint.replyMessageId());
    std::optional<db::AiChatMessage> reply;
    if (replyId && ports_.database) {
        reply = co_await db::getAiChatMessageById(*ports_.database, *replyId);
    }
    // A reply id that is not a number, or a missing database, leaves the row empty and ends in the
    // same refusal as a deleted reply.
    if (!reply || reply->deleted || reply->role != "assistant" ||
        reply->conversationId != checkpoint.conversationId()) {
        co_return "The original reply is no longer available. Start a new reply.";
    }
    const Json* account = member(checkpoint.config(), "accountId");
    const std::optional<std::string> savedAccount =
        account && account->is_string() ? std::optional(account->get<std::string>()) : std::nullopt;
    const std::optional<std::string> currentAccount =
        ports_.accountId ? ports_.accountId() : std::nullopt;
    // Two absent accounts are equal, so a reply saved while signed out may resume while signed
    // out. Signing in or out since then makes them differ, just as another account does.
    if (savedAccount != currentAccount) {
        co_return std::string(kResumeNeedsItsAccount);
    }
    const Json* savedSettingsJson = member(checkpoint.config(), "settings");
    if (!savedSettingsJson) {
        throw std::invalid_argument("Invalid AI recovery field: settings.");
    }
    const AiChatModelSettings saved = AiChatModelSettings::fromJson(*savedSettingsJson);
    const CloudChatModel* cloud = cloudChatModelForId(saved.chatModelId);
    // Saved execution state is tied to the model that produced it, so version, provider and model
    // key must all match. With no state there is nothing to mismatch, and the check is skipped.
    if (!emptyObject(checkpoint.executionState())) {
        const Json* version = member(checkpoint.executionState(), "version");
        const Json* provider = member(checkpoint.executionState(), "provider");
        const Json* modelKey = member(checkpoint.executionState(), "modelKey");
        const bool matches = version && *version == 1 && provider && *provider == "cloud" &&
                             cloud != nullptr && modelKey && *modelKey == cloud->modelKey;
        if (!matches) {
            co_return "The saved reply is incompatible with this model. Start a new reply.";
        }
    }
    const AiChatModelSettings current = currentSettings();
    if (saved.chatModelId != current.chatModelId) {
        co_return "The selected model changed. Start a new reply to use it.";
    }
    const bool cloudReady =
        cloud != nullptr && ports_.cloudAiAvailable && ports_.cloudAiAvailable();
    // A port that is not set counts as a no, so resuming needs a known cloud model, cloud access
    // and an explicit yes for this model.
    if (!cloudReady || !ports_.durableRecovery || !ports_.durableRecovery(saved.chatModelId)) {
        co_return "This model cannot resume a saved reply. You can start a new reply.";
    }
    // Only lost access refuses. If sensitive notes were allowed then and are not now, the saved
    // context may hold what the reply may no longer use; access gained since then does no harm to
    // the resume.
    if ((saved.includeSensitiveThoughts && !current.includeSensitiveThoughts) ||
        (saved.includeArchivedThoughts && !current.includeArchivedThoughts)) {
        co_return "Access to saved context changed. Start a new reply with the current settings.";
    }
    bool sensitiveChat = false;
    if (ports_.database) {
        const std::optional<db::AiChat> chat =
            co_await db::getAiChatByConversationId(*ports_.database, checkpoint.conversationId());
        sensitiveChat = chat && chat->isSensitive;
    }
    if (sensitiveChat && ports_.sensitiveHidden && ports_.sensitiveHidden()) {
        co_return std::string(kResumeNeedsSensitiveNotes);
    }
    if (ports_.validateSavedContext) {
        Task<std::optional<std::string>> context =
            ports_.validateSavedContext(checkpoint, sensitiveChat, current);
        co_return co_await std::move(context);
    }
    co_return std::nullopt;
}

// Settles a reply that will not go on now. It acquires the lease itself, since accountChanged
// calls it without holding one, and writes nothing if the lease is refused.
Task<void> AiChatSessionController::markRunInterrupted(AiTurnCheckpoint checkpoint,
                                                       std::optional<std::string> reason) {
    auto self = shared_from_this();
    const std::optional<AiTurnCheckpoint> held = co_await acquireRunLease(checkpoint);
    if (!held) {
        co_return;
    }
    // The run ended with the crash: its steps stay on show, but nothing works on any more.
    restoreTaskSession(*held, false);
    const bool safe = AiChatCheckpointWriter::isSafeResumePhase(*held);
    // A given reason comes first, then the ready text for a safe phase. Of the unsafe phases, a
    // running tool gets its own message, because its action may already have taken effect.
    std::string notice = reason ? *reason
                         : safe ? kReadyToResume
                         : phaseOf(*held) == "tool_running"
                             ? "An action was interrupted. Check its result before starting a new "
                               "request."
                             : "This reply was interrupted while generating. You can generate a "
                               "new reply.";
    // Must be set before the save, which copies recoveryReason_ into the stored runner state.
    recoveryReason_ = notice;
    // The status decides what an automatic resume does later: paused may go on by itself,
    // needsAction waits. A safe phase with no reason gives paused; a reason or an unsafe phase
    // gives needsAction.
    const AiTurnCheckpointStatus status =
        !reason && safe ? AiTurnCheckpointStatus::paused : AiTurnCheckpointStatus::needsAction;
    Task<void> save = saveRecoveryCheckpoint(*held, status, "recovery_paused");
    co_await std::move(save);
    co_await releaseRunLease();
    notify();
}

// Stores the next version of the checkpoint along with one journal event. Without a store it does
// nothing, and checkpoint_ keeps its value.
Task<void> AiChatSessionController::saveRecoveryCheckpoint(AiTurnCheckpoint checkpoint,
                                                           AiTurnCheckpointStatus status,
                                                           std::string reason) {
    if (!ports_.checkpointStore) {
        co_return;
    }
    Json runner = Json::object();
    AiTaskSessionNotifier* session =
        ports_.taskSession ? ports_.taskSession(taskSessionKey()) : nullptr;
    runner["working"] = AiTaskSession::toJson(session ? session->value() : std::nullopt);
    runner["recoveryReason"] = recoveryReason_ ? Json(*recoveryReason_) : Json();
    AiTurnCheckpointChanges changes;
    changes.status = status;
    changes.runnerState = freezeAiCheckpointJson(runner);
    // The sequence and the revision each go up by one, for example from 7 and 3 to 8 and 4. The
    // event below takes its number from the new checkpoint, so the two agree.
    changes.journalSequence = checkpoint.journalSequence() + 1;
    changes.revision = checkpoint.revision() + 1;
    changes.updatedAt = nowPoint();
    const AiTurnCheckpoint next = checkpoint.copyWith(changes);
    std::vector<AiTurnJournalEvent> events;
    events.emplace_back(next.journalSequence(), std::move(reason), nowPoint());
    std::optional<db::AiChatMessageUpdate> reply;
    // The visible reply keeps the partial answer and is closed as cancelled. If the id is not a
    // number, no reply update is made and only the checkpoint is written.
    if (const auto id = parseId(checkpoint.replyMessageId())) {
        reply = db::AiChatMessageUpdate{
            .messageId = *id, .content = checkpoint.partialAnswer(), .status = "cancelled"};
    }
    // With a database, the checkpoint and the reply row go into the same call. Without one, the
    // store alone is written and the reply update is not used.
    if (ports_.database) {
        AiDatabaseReplyRows rows(ports_.database);
        Task<void> write = rows.saveCheckpoint(*ports_.checkpointStore, next, std::move(events), {},
                                               executorId_, std::move(reply));
        co_await std::move(write);
    } else {
        Task<void> write = ports_.checkpointStore->save(next, std::move(events), {}, executorId_);
        co_await std::move(write);
    }
    // Replaced only after the write has succeeded; if it throws, checkpoint_ still holds the
    // earlier revision.
    checkpoint_ = next;
}

// Puts the saved steps back into the task session. If nothing usable was saved, or there is no
// session, the present state is left untouched.
void AiChatSessionController::restoreTaskSession(const AiTurnCheckpoint& checkpoint, bool running) {
    const Json* working = member(checkpoint.runnerState(), "working");
    if (!working || !working->is_object() || !ports_.taskSession) {
        return;
    }
    if (AiTaskSessionNotifier* session = ports_.taskSession(taskSessionKey())) {
        session->restore(AiTaskSession::fromJson(*working));
        const auto restored = session->value();
        // Cancelling after the restore keeps the steps but ends the work. Idle and finished
        // sessions are left alone, so a completed one does not turn into a cancelled one.
        if (!running && restored && restored->state != AiTaskState::idle &&
            !isTerminal(restored->state)) {
            session->cancel();
        }
    }
}

void AiChatSessionController::startLeaseRenewal() {
    const std::shared_ptr<TimerSource> timers =
        ports_.timers ? ports_.timers : mainLoopTimerSource();
    // The controller owns the timer, so a strong pointer in the callback would form a cycle and
    // keep both alive. With a weak one, a tick after the controller is gone does nothing.
    std::weak_ptr<AiChatSessionController> weak = weak_from_this();
    leaseRenewTimer_ = timers->periodic(AiChatCheckpointWriter::kRenewEvery, [weak] {
        if (const auto self = weak.lock()) {
            spawn(self->renewTick(), "AI run lease renewal");
        }
    });
}

// Extends the lease by one period. An exception leaves renewed false, so a renewal that fails with
// an error is treated like a refused one and stops the run at once.
Task<void> AiChatSessionController::renewTick() {
    auto self = shared_from_this();
    if (!checkpoint_ || isTerminal(checkpoint_->status()) || disposed_ || leaseLost_ ||
        !ports_.checkpointStore) {
        co_return;
    }
    bool renewed = false;
    try {
        renewed = co_await ports_.checkpointStore->renewLease(checkpoint_->conversationId(),
                                                              checkpoint_->turnId(), executorId_);
    } catch (...) {
        diagnostic("Could not renew AI run lease: " + describeError(std::current_exception()));
    }
    if (renewed) {
        co_return;
    }
    // Set before the run is stopped, so code that wakes up during the stop already sees that the
    // lease is gone. resumeBody tests this flag before it marks or starts anything.
    leaseLost_ = true;
    leaseRenewTimer_.reset();
    // The local pointer keeps the run alive through the stop, even if run_ is reset while it is
    // awaited.
    if (const std::shared_ptr<AiChatReplyRun> run = run_) {
        co_await run->stop(std::string("lease_lost"));
    }
}

// The order matters: save progress, stop the run, wait for the turn to end, then give up the
// lease. Releasing it earlier would let another session take the reply while this one could still
// write.
Task<void> AiChatSessionController::closeForExit() {
    auto self = shared_from_this();
    if (disposed_) {
        co_return;
    }
    // A last try for a reply stopped on a full disk, before nothing may write any more.
    co_await settleUnsavedStops();
    const std::shared_ptr<AiChatReplyRun> run = run_;
    if (isGenerating_ && run) {
        // Saved before the run is detached and stopped. A failed save is only logged, so that
        // closing goes on and the lease still gets released.
        try {
            co_await run->checkpointForExit();
        } catch (...) {
            diagnostic("Could not save the running reply at exit: " +
                       describeError(std::current_exception()));
        }
    }
    detached_ = true;
    stopRequested_ = true;
    if (run) {
        run->detach();
        co_await run->stop(std::string("app_closed"));
    }
    co_await turnDone();
    // Read after the turn has ended, because the turn may have replaced checkpoint_ while it was
    // finishing.
    const std::optional<AiTurnCheckpoint> checkpoint = checkpoint_;
    if (run) {
        // A run releases its own lease. Without one, a lease may still be held for the saved
        // checkpoint, so it is released by conversation, turn and executor.
        co_await run->releaseLease();
    } else if (checkpoint && ports_.checkpointStore) {
        co_await ports_.checkpointStore->releaseLease(checkpoint->conversationId(),
                                                      checkpoint->turnId(), executorId_);
    }
}

// Ends the visible generation at once, then leaves the rest to a background task, since this
// function cannot wait. Without a checkpoint or a store there is no lease to wait for, and it
// stops after the visible part.
void AiChatSessionController::pauseDuplicateRun() {
    update([&] {
        isGenerating_ = false;
        streamingMessageId_.reset();
    });
    if (ports_.taskSession) {
        if (AiTaskSessionNotifier* session = ports_.taskSession(taskSessionKey())) {
            session->fail("Reply paused before completion");
        }
    }
    if (!checkpoint_ || !ports_.checkpointStore) {
        return;
    }
    // The lambda takes the controller and checkpoint as parameters, not captures. Parameters are
    // copied into the coroutine frame, while captures would be destroyed with this temporary
    // lambda when the statement ends. The shared pointer keeps the controller alive meanwhile.
    spawn(
        [](std::shared_ptr<AiChatSessionController> self, AiTurnCheckpoint held) -> Task<void> {
            // The turn has to finish first, so that its own clean-up does not run after the
            // waiting state has been set.
            co_await self->turnDone();
            co_await self->onRunLeaseBusy(held,
                                          "This reply paused so it cannot run twice. It will "
                                          "continue when it is safe to.");
        }(shared_from_this(), *checkpoint_),
        "AI chat run pause");
}

}  // namespace kestrova::ai
