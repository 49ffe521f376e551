// The coordinator's share of saved-run recovery: one pass at a time over the unfinished
// checkpoints, the retry timers of runs another session still leases, and the sweep of reply
// rows left "streaming" without any saved run.
#include <map>

#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/query/sql_value.h"
#include "db/tables/ai_chat_messages.h"
#include "features/ai/chat/coordination/ai_chat_run_coordinator.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"

namespace kestrova::ai {
namespace {

// Wall-clock time cut to microseconds, for comparison with lease expiries. Timer due times use the
// timer source's own clock instead, so the two must not be mixed.
AiTimePoint nowPoint() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

// True when no execution state was saved (null, not an object, or empty) or when its phase is one
// of the two pending ones. {"phase": "tool_pending"} gives true; a non-empty object with another
// phase, or with none, gives false, and recoverBody then awaits the resume inside its pass.
bool safePhase(const AiTurnCheckpoint& checkpoint) {
    const FrozenJson& state = checkpoint.executionState();
    if (!state || !state->is_object() || state->empty()) {
        return true;
    }
    const auto phase = state->find("phase");
    return phase != state->end() && (*phase == "model_pending" || *phase == "tool_pending");
}

}  // namespace

// Ends assistant rows still marked "streaming" that have no unfinished checkpoint. The ids are
// cast to text in the query because checkpoints hold the reply id as text. Rows are updated one
// after another, so a failure leaves the later ones unchanged and is only logged.
Task<void> AiChatRunCoordinator::sweepOrphanedReplies() {
    auto self = shared_from_this();
    if (!ports_.database) {
        co_return;
    }
    try {
        Task<std::vector<db::ResultRow>> read = ports_.database->customSelect(
            "SELECT m.id, m.content FROM ai_chat_messages m WHERE m.role = 'assistant' AND "
            "m.status = 'streaming' AND m.deleted = 0 AND NOT EXISTS (SELECT 1 FROM "
            "ai_turn_checkpoints c WHERE c.reply_message_id = CAST(m.id AS TEXT) AND c.status NOT "
            "IN ('completed', 'cancelled', 'failed'))");
        const std::vector<db::ResultRow> rows = co_await std::move(read);
        for (const auto& row : rows) {
            const std::int64_t id = db::readAs<std::int64_t>(row.value(0));
            std::string content =
                db::isSqlNull(row.value(1)) ? std::string() : db::readAs<std::string>(row.value(1));
            // Trimming only tests for blank text: a partial reply is kept exactly as saved, while
            // an empty, null or whitespace-only one gets the fixed stopped text.
            if (text::trim(content).empty()) {
                content = kStoppedBeforeCompletion;
            }
            db::AiChatMessageUpdate cancelled{
                .messageId = id, .content = std::move(content), .status = "cancelled"};
            Task<void> write = db::updateAiChatMessage(*ports_.database, std::move(cancelled));
            co_await std::move(write);
        }
    } catch (...) {
        diagnostic("Could not end AI replies left streaming: " +
                   describeError(std::current_exception()));
    }
}

// Runs one pass at a time. A call made during a pass waits for that pass and returns without
// starting its own, so a caller that needs a fresh look at the store must first let the running
// one end, as the lease retry does.
Task<void> AiChatRunCoordinator::ensureRecovery() {
    auto self = shared_from_this();
    if (recoveryInFlight_) {
        // Copied, because the member is reset while this caller is still waiting.
        const Completer<> running = *recoveryInFlight_;
        co_await running.future();
        co_return;
    }
    Completer<> pass;
    recoveryInFlight_ = pass;
    co_await recoverSavedRuns();
    // Reset before completing, so that a waiter woken by complete() finds no pass in flight and
    // can start a new one.
    recoveryInFlight_.reset();
    pass.complete();
}

// Turns any failure of the pass into a diagnostic. ensureRecovery relies on this to reach its
// reset and completion; an exception escaping here would leave later callers waiting for a pass
// that has ended.
Task<void> AiChatRunCoordinator::recoverSavedRuns() {
    try {
        Task<void> body = recoverBody();
        co_await std::move(body);
    } catch (...) {
        if (!disposed_) {
            diagnostic("Could not load saved AI runs: " + describeError(std::current_exception()));
        }
    }
}

// Dispose can happen during any suspension, so disposed_ is tested again after the awaits before
// more work is begun.
Task<void> AiChatRunCoordinator::recoverBody() {
    auto self = shared_from_this();
    const std::shared_ptr<AiTurnCheckpointStore> store = ports_.checkpointStore;
    if (!store || disposed_) {
        co_return;
    }
    // Must come before the leases are read below: a lease left by an ended session would otherwise
    // put its run on a retry timer.
    if (ports_.soleWriter && ports_.soleWriter()) {
        co_await store->releaseLeasesOfEndedSessions();
        if (disposed_) {
            co_return;
        }
    }
    const std::vector<AiTurnCheckpoint> listed = co_await store->loadRecoverable();
    std::vector<std::string> order;
    std::map<std::string, AiTurnCheckpoint> newest;
    // Keeps one checkpoint per conversation, the latest created, in the order the store first
    // lists the conversations. With A at 10, B at 11 and A at 12, the order is A, B and A's entry
    // is the one from 12. On equal times the first listed stays.
    for (const auto& checkpoint : listed) {
        const auto it = newest.find(checkpoint.conversationId());
        if (it == newest.end()) {
            order.push_back(checkpoint.conversationId());
            newest.emplace(checkpoint.conversationId(), checkpoint);
        } else if (checkpoint.createdAt() > it->second.createdAt()) {
            it->second = checkpoint;
        }
    }
    // A controller may still be waiting on a run that is no longer recoverable, for instance
    // because the session holding the lease finished it. No step below would reach it, so its wait
    // ends here.
    for (const auto& [id, controller] : byConversation_) {
        if (controller->awaitingLease() && !newest.contains(id)) {
            controller->endLeaseWait();
        }
    }
    for (const std::string& conversationId : order) {
        if (disposed_) {
            co_return;
        }
        const AiTurnCheckpoint checkpoint = newest.at(conversationId);
        std::shared_ptr<AiChatSessionController> controller = controllerFor(conversationId);
        if (!controller) {
            controller = createController();
            // Registered before the first await, so that code running during the switch can find
            // this controller.
            byConversation_[conversationId] = controller;
        }
        if (!controller->isIdle()) {
            continue;
        }
        // This turn is already loaded here and needs nothing more. A controller still waiting for
        // the lease goes on, since this pass may find the lease expired.
        if (controller->checkpoint() && controller->checkpoint()->turnId() == checkpoint.turnId() &&
            !controller->awaitingLease()) {
            continue;
        }
        co_await controller->switchConversation(conversationId);
        if (disposed_) {
            co_return;
        }
        const std::optional<AiTimePoint> expiry =
            co_await store->leaseExpiresAt(conversationId, checkpoint.turnId());
        if (disposed_) {
            co_return;
        }
        // Only an expiry still ahead means another session may hold the run. No lease, or one
        // ending at this very moment, falls through to the resume.
        if (expiry && *expiry > nowPoint()) {
            controller->awaitPreviousSession(checkpoint);
            scheduleLeaseRetry(conversationId, *expiry);
            continue;
        }
        controller->clearAwaitingLease();
        // These runs are resumed within the pass, one after another; the others are spawned below,
        // so a long reply does not hold up the remaining conversations.
        if (checkpoint.status() == AiTurnCheckpointStatus::needsAction || !safePhase(checkpoint)) {
            co_await controller->resumeSavedRun(checkpoint, true);
            continue;
        }
        std::weak_ptr<AiChatRunCoordinator> weak = weak_from_this();
        // The lambda takes parameters instead of captures: the closure is gone after this
        // statement, while parameters live in the coroutine frame. The weak owner keeps a long
        // reply from holding the coordinator alive.
        spawn(
            [](std::shared_ptr<AiChatSessionController> c, AiTurnCheckpoint saved,
               std::weak_ptr<AiChatRunCoordinator> owner) -> Task<void> {
                try {
                    co_await c->resumeSavedRun(saved, true);
                } catch (...) {
                    const auto coordinator = owner.lock();
                    if (coordinator && !coordinator->isDisposed()) {
                        coordinator->diagnostic("Could not recover saved reply: " +
                                                describeError(std::current_exception()));
                    }
                }
            }(controller, checkpoint, weak),
            "AI saved reply resume");
    }
    if (!disposed_) {
        co_await store->purgeFinishedTurns();
    }
}

// Sets the conversation's single retry, replacing an earlier one. The margin puts the retry just
// after the expiry: with 1200.7 ms left the delay is 1200 + 50 = 1250 ms. For a lease that ended
// 300 ms ago the sum is -250, so the delay becomes 0.
void AiChatRunCoordinator::scheduleLeaseRetry(const std::string& conversationId,
                                              AiTimePoint expiry) {
    leaseRetryTimers_.erase(conversationId);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(expiry - nowPoint()) +
                      kLeaseRetryMargin;
    const std::chrono::milliseconds delay = wait.count() > 0 ? wait : std::chrono::milliseconds(0);
    leaseRetryDue_[conversationId] = ports_.timers->now() + delay;
    std::weak_ptr<AiChatRunCoordinator> weak = weak_from_this();
    leaseRetryTimers_[conversationId] = ports_.timers->oneShot(delay, [weak, conversationId] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // Removed as the timer fires, so leaseRetryDue gives no value unless the coming pass
        // schedules another retry.
        self->leaseRetryDue_.erase(conversationId);
        spawn(
            [](std::shared_ptr<AiChatRunCoordinator> s) -> Task<void> {
                // A running pass may already have gone by this conversation, and ensureRecovery
                // would merely join it. Waiting first lets the retry get a pass that reads the
                // lease anew.
                if (s->recoveryInFlight_) {
                    const Completer<> running = *s->recoveryInFlight_;
                    co_await running.future();
                }
                if (!s->disposed_) {
                    co_await s->ensureRecovery();
                }
            }(self),
            "AI lease retry");
    });
}

std::optional<std::chrono::milliseconds> AiChatRunCoordinator::leaseRetryDue(
    const std::string& conversationId) const {
    const auto it = leaseRetryDue_.find(conversationId);
    return it == leaseRetryDue_.end() ? std::nullopt : std::optional(it->second);
}

// Schedules a retry for one checkpoint without running a pass. If the store has no lease for it,
// the current time stands in for the expiry, so the retry comes after about the 50 ms margin. A
// failed read is logged and sets no timer.
Task<void> AiChatRunCoordinator::waitForCheckpointLease(AiTurnCheckpoint checkpoint) {
    auto self = shared_from_this();
    if (disposed_ || !ports_.checkpointStore) {
        co_return;
    }
    try {
        const std::optional<AiTimePoint> expiry = co_await ports_.checkpointStore->leaseExpiresAt(
            checkpoint.conversationId(), checkpoint.turnId());
        if (!disposed_) {
            scheduleLeaseRetry(checkpoint.conversationId(), expiry.value_or(nowPoint()));
        }
    } catch (...) {
        if (!disposed_) {
            diagnostic("Could not schedule saved reply recovery: " +
                       describeError(std::current_exception()));
        }
    }
}

}  // namespace kestrova::ai
