/*
 * Runs several chat controllers side by side, so a reply can go on while the user looks at another
 * conversation. createController makes each one and enters it in listeners_, which owns them;
 * byConversation_ finds one by its conversation, and current_ is the one shown. Their changes
 * arrive in onControllerChanged, which derives completions and tells the coordinator's own
 * listeners. Recovery completes ready_, which openConversation and releaseAllRuns wait for. Since
 * other calls can run during an await, the longer operations check disposed_, openGeneration_ or
 * the maps again before they change anything.
 */
#include "features/ai/chat/coordination/ai_chat_run_coordinator.h"

#include <vector>

#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/tables/ai_chat_watches.h"
#include "db/tables/ai_chats.h"
#include "features/ai/chat/coordination/ai_bounded_wait.h"
#include "features/ai/chat/coordination/ai_chat_unread_replies.h"
#include "features/ai/chat/coordination/ai_reply_alerts.h"
#include "features/ai/harness/storage/ai_turn_checkpoint_store.h"
#include "features/ai/harness/tasks/ai_task_session.h"

namespace kestrova::ai {

// Construction takes two steps because createController calls weak_from_this, which is still empty
// inside the constructor. The first controller exists at once, while recovery goes on in the
// background and holds the coordinator through its shared pointer.
std::shared_ptr<AiChatRunCoordinator> AiChatRunCoordinator::create(
    AiChatRunCoordinatorPorts ports) {
    auto coordinator = std::make_shared<AiChatRunCoordinator>(std::move(ports));
    coordinator->current_ = coordinator->createController();
    spawn(startRecovery(coordinator), "AI run recovery");
    return coordinator;
}

AiChatRunCoordinator::AiChatRunCoordinator(AiChatRunCoordinatorPorts ports)
    : ports_(std::move(ports)) {
    // createController hands this source on to controllers that bring none, so it has to be set
    // before the first one is made.
    if (!ports_.timers) {
        ports_.timers = mainLoopTimerSource();
    }
}

AiChatRunCoordinator::~AiChatRunCoordinator() = default;

Task<void> AiChatRunCoordinator::startRecovery(std::shared_ptr<AiChatRunCoordinator> self) {
    // Rows a crash left "streaming" before their first checkpoint would show "Generating" for
    // ever and block a retry: they end before any saved run is looked at.
    co_await self->sweepOrphanedReplies();
    Task<void> pass = self->ensureRecovery();
    co_await std::move(pass);
    if (!self->ready_.isCompleted()) {
        self->ready_.complete();
    }
}

void AiChatRunCoordinator::diagnostic(const std::string& message) const {
    if (ports_.logDiagnostic) {
        ports_.logDiagnostic(message);
    }
}

int AiChatRunCoordinator::addListener(std::function<void()> listener) {
    // The listener is stored under the same number that is returned; the counter moves on
    // afterwards, so a removed listener's id is not given out again.
    coordinatorListeners_[nextListener_] = std::move(listener);
    return nextListener_++;
}

void AiChatRunCoordinator::removeListener(int id) {
    coordinatorListeners_.erase(id);
}

void AiChatRunCoordinator::notify() {
    if (disposed_) {
        return;
    }
    // A listener may add or remove listeners while it runs, which would invalidate an iterator
    // over the live map. With the copy, one removed during this round is still called once more.
    const auto copy = coordinatorListeners_;
    for (const auto& [id, listener] : copy) {
        listener();
    }
}

std::shared_ptr<AiChatSessionController> AiChatRunCoordinator::controllerFor(
    const std::string& conversationId) const {
    const auto it = byConversation_.find(conversationId);
    return it == byConversation_.end() ? nullptr : it->second;
}

// Builds a controller's ports in layers. The factory's result comes first, then the executor id,
// workspace context, notice and lease callbacks are always replaced, while database, checkpoint
// store, logging, hand-off and timers are filled in just where the factory left them empty.
std::shared_ptr<AiChatSessionController> AiChatRunCoordinator::createController() {
    const std::string executorId = randomUuid();
    AiChatSessionPorts ports =
        ports_.controllerPorts ? ports_.controllerPorts(executorId) : AiChatSessionPorts{};
    ports.executorId = executorId;
    if (!ports.database) {
        ports.database = ports_.database;
    }
    if (!ports.checkpointStore) {
        ports.checkpointStore = ports_.checkpointStore;
    }
    // The coordinator owns the controllers, so a shared pointer in their callbacks would form a
    // cycle and neither side would be freed. Each callback locks the weak pointer and does
    // nothing, or gives an empty context, once the coordinator is gone.
    std::weak_ptr<AiChatRunCoordinator> weak = weak_from_this();
    ports.workspaceContext = [weak] {
        const auto self = weak.lock();
        if (!self) {
            return AiChatWorkspaceContext{};
        }
        AiChatWorkspaceContext context = self->workspace_;
        // The open notes are asked for at each call and replace the stored list, so a turn sees
        // the notes open at that moment, not those of the last setWorkspaceContext.
        if (self->ports_.openThoughtIds) {
            context.openThoughtIds = self->ports_.openThoughtIds();
        }
        return context;
    };
    ports.showNotice = [weak](const std::string& message, bool isError) {
        if (const auto self = weak.lock()) {
            self->showNotice(message, isError);
        }
    };
    ports.leaseWaiter = [weak](AiTurnCheckpoint checkpoint) -> Task<void> {
        if (const auto self = weak.lock()) {
            co_await self->waitForCheckpointLease(std::move(checkpoint));
        }
    };
    if (!ports.logDiagnostic) {
        ports.logDiagnostic = ports_.logDiagnostic;
    }
    if (!ports.conversationLeft) {
        ports.conversationLeft = ports_.handOffReview;
    }
    if (!ports.timers) {
        ports.timers = ports_.timers;
    }
    auto controller = AiChatSessionController::create(std::move(ports));
    // The controller stores this listener itself, so capturing its own shared pointer would keep
    // it alive for ever.
    std::weak_ptr<AiChatSessionController> weakController = controller;
    const int id = controller->addListener([weak, weakController] {
        const auto self = weak.lock();
        const auto changed = weakController.lock();
        if (self && changed) {
            self->onControllerChanged(changed);
        }
    });
    // This entry holds the owning reference. A controller that is no longer current and has no
    // conversation id yet is still reached from here by releaseAllRuns and dispose.
    listeners_[controller] = id;
    return controller;
}

// Finds finished runs by comparing the conversation a controller was generating for with the one
// it generates for now. From "a" to none, or from "a" to "b", completes "a"; from none to "a", or
// "a" again, completes nothing.
void AiChatRunCoordinator::onControllerChanged(
    const std::shared_ptr<AiChatSessionController>& controller) {
    if (disposed_) {
        return;
    }
    // A new chat starts without an id, so it becomes findable by conversation here, at the first
    // change after it has one.
    if (const auto& id = controller->conversationId(); id && !id->empty()) {
        byConversation_[*id] = controller;
    }
    const std::optional<std::string> previous =
        lastRunning_.contains(controller) ? lastRunning_[controller] : std::nullopt;
    const std::optional<std::string> now =
        controller->isGenerating() ? controller->runConversationId() : std::nullopt;
    // Stored before the completion goes out, so a further change set off by a listener compares
    // with the new value and does not report the same run twice.
    lastRunning_[controller] = now;
    if (previous && previous != now) {
        // The growing number lets a listener tell two completions of the same conversation apart;
        // notices are numbered for the same reason.
        ++completionSequence_;
        lastCompletion_ = AiChatRunCompletion{completionSequence_, *previous};
        spawn(markCompletionUnread(*previous), "AI completion unread");
        spawn(announceCompletion(*previous), "AI completion announcement");
    }
    notify();
}

void AiChatRunCoordinator::showNotice(const std::string& message, bool isError) {
    if (disposed_) {
        return;
    }
    ++noticeSequence_;
    lastNotice_ = AiChatRunNotice{noticeSequence_, message, isError};
    notify();
}

void AiChatRunCoordinator::setViewer(const void* viewer,
                                     std::optional<std::string> conversationId) {
    // A viewer is known by its address alone and has one entry, so a later call replaces what it
    // showed. An empty optional means it shows no conversation and matches none in viewed().
    viewers_[viewer] = std::move(conversationId);
}

void AiChatRunCoordinator::removeViewer(const void* viewer) {
    viewers_.erase(viewer);
}

void AiChatRunCoordinator::setWorkspaceContext(AiChatWorkspaceContext context) {
    workspace_ = std::move(context);
}

bool AiChatRunCoordinator::viewed(const std::string& conversationId) const {
    for (const auto& [viewer, shown] : viewers_) {
        if (shown == conversationId) {
            return true;
        }
    }
    return false;
}

Task<void> AiChatRunCoordinator::markCompletionUnread(std::string conversationId) {
    // Keeps the coordinator alive across the awaits below; the other member coroutines do the
    // same.
    auto self = shared_from_this();
    if (disposed_ || viewed(conversationId) || !ports_.database || !ports_.unread) {
        co_return;
    }
    try {
        Task<std::optional<db::AiAssistantStatus>> latest =
            db::watchLatestAssistantStatus(*ports_.database, conversationId).first();
        const std::optional<db::AiAssistantStatus> newest = co_await std::move(latest);
        // The user may have opened the conversation while the status was being read, so the viewer
        // check from the start is repeated.
        if (disposed_ || viewed(conversationId) || !newest) {
            co_return;
        }
        // Other states, such as "streaming", leave the conversation unmarked. The reply's id is
        // stored with the mark.
        if (newest->status == "complete" || newest->status == "error") {
            ports_.unread->markUnread(conversationId, newest->id);
        }
    } catch (...) {
        if (!disposed_) {
            diagnostic("Could not mark AI completion unread: " +
                       describeError(std::current_exception()));
        }
    }
}

// Unlike the unread mark, this makes no viewer check of its own and passes every completion to the
// alerts. A failure ends in the diagnostic log and does not reach the run.
Task<void> AiChatRunCoordinator::announceCompletion(std::string conversationId) {
    auto self = shared_from_this();
    if (!ports_.alerts) {
        co_return;
    }
    try {
        std::shared_ptr<AiReplyAlerts> alerts = ports_.alerts;
        Task<void> announcing = alerts->announce(std::move(conversationId));
        co_await std::move(announcing);
    } catch (...) {
        if (!disposed_) {
            diagnostic("Could not announce AI completion: " +
                       describeError(std::current_exception()));
        }
    }
}

// True needs all of these: sensitive content is hidden now, there is a database, and the chat's
// row is flagged sensitive. An id without a row counts as not hidden.
Task<bool> AiChatRunCoordinator::isHiddenSensitiveConversation(std::string conversationId) {
    if (!ports_.sensitiveHidden || !ports_.sensitiveHidden() || !ports_.database) {
        co_return false;
    }
    const std::optional<db::AiChat> chat =
        co_await db::getAiChatByConversationId(*ports_.database, conversationId);
    co_return chat && chat->isSensitive;
}

Task<std::shared_ptr<AiChatSessionController>> AiChatRunCoordinator::openConversation(
    std::optional<std::string> conversationId) {
    auto self = shared_from_this();
    if (disposed_) {
        co_return nullptr;
    }
    // The latest open wins. If one call takes number 5 and another takes 6 while the first waits,
    // the first finds 6 after its await and returns null without touching current_.
    const std::uint64_t generation = ++openGeneration_;
    co_await ready_.future();
    if (disposed_ || openGeneration_ != generation) {
        co_return nullptr;
    }
    // No id, a blank id and a hidden sensitive conversation all end as an empty id, which opens a
    // new chat.
    std::string id = conversationId ? std::string(text::trim(*conversationId)) : std::string();
    if (!id.empty()) {
        const bool hidden = co_await isHiddenSensitiveConversation(id);
        if (disposed_ || openGeneration_ != generation) {
            co_return nullptr;
        }
        if (hidden) {
            id.clear();
        }
    }
    // Runs before current_ changes, since the conversation being left is read from it. Opening the
    // conversation already shown hands nothing off.
    if (const auto& shown = current_->conversationId();
        shown && !shown->empty() && *shown != id && ports_.handOffReview) {
        ports_.handOffReview(*shown);
    }
    if (id.empty()) {
        // An untouched controller is reused for the new chat. One with a conversation, a send or a
        // run is left to finish in the background, still owned through listeners_.
        const bool busy = current_->conversationId() || current_->isDisposed() ||
                          current_->isSending() || current_->isGenerating() || current_->hasRun();
        if (busy) {
            current_ = createController();
        }
        current_->setConversationViewOpen(false);
        notify();
        co_return current_;
    }
    std::shared_ptr<AiChatSessionController> controller = controllerFor(id);
    if (!controller) {
        controller = createController();
        // Entered before the switch is awaited, so a second open of the same conversation
        // meanwhile finds this controller instead of making another.
        byConversation_[id] = controller;
    }
    if (controller->conversationId() != id) {
        Task<void> switching = controller->switchConversation(id);
        co_await std::move(switching);
    }
    // A call overtaken during the switch leaves its controller in byConversation_, ready for a
    // later open, but does not show it.
    if (disposed_ || openGeneration_ != generation) {
        co_return nullptr;
    }
    current_ = controller;
    current_->setConversationViewOpen(true);
    notify();
    co_return current_;
}

void AiChatRunCoordinator::accountChanged() {
    if (disposed_) {
        return;
    }
    for (const auto& [id, controller] : byConversation_) {
        spawn(controller->accountChanged(), "AI saved reply account check");
    }
}

void AiChatRunCoordinator::sensitiveAccessChanged(bool hidden) {
    // Only hiding acts; when access returns, the closed conversation is not opened again.
    if (hidden) {
        spawn(closeHiddenSensitiveConversation(), "AI sensitive chat close");
    }
}

Task<void> AiChatRunCoordinator::closeHiddenSensitiveConversation() {
    auto self = shared_from_this();
    const std::optional<std::string> shown = current_ ? current_->conversationId() : std::nullopt;
    if (disposed_ || !shown || shown->empty()) {
        co_return;
    }
    const bool hidden = co_await isHiddenSensitiveConversation(*shown);
    // The lookup suspends, so the chat is closed only if the same conversation is still shown;
    // otherwise the user's newer choice would be replaced by an empty chat.
    if (hidden && !disposed_ && current_->conversationId() == shown) {
        Task<std::shared_ptr<AiChatSessionController>> fresh = openConversation(std::nullopt);
        co_await std::move(fresh);
    }
}

Task<void> AiChatRunCoordinator::stopConversation(std::string conversationId) {
    auto self = shared_from_this();
    if (const auto controller = controllerFor(conversationId)) {
        co_await controller->stop();
    }
}

// Erasing the entry drops the coordinator's owning reference, and the argument is used again after
// that. Callers must therefore pass a pointer of their own, not the key inside listeners_.
void AiChatRunCoordinator::detachController(
    const std::shared_ptr<AiChatSessionController>& controller) {
    if (const auto it = listeners_.find(controller); it != listeners_.end()) {
        controller->removeListener(it->second);
        listeners_.erase(it);
    }
    lastRunning_.erase(controller);
}

// The order matters: pending opens and lease retries are cancelled, the run is ended and awaited,
// and then the checkpoints are deleted. Deleting them earlier would let a turn still winding down
// save one again.
Task<void> AiChatRunCoordinator::forgetConversation(std::string conversationId) {
    auto self = shared_from_this();
    if (disposed_) {
        co_return;
    }
    ++openGeneration_;
    leaseRetryTimers_.erase(conversationId);
    leaseRetryDue_.erase(conversationId);
    const std::shared_ptr<AiChatSessionController> controller = controllerFor(conversationId);
    if (controller) {
        // An idle controller with a saved run has nothing generating to stop, so the saved run
        // itself is discarded.
        if (controller->pendingRecovery() && controller->isIdle()) {
            co_await controller->discardPendingRecovery();
        } else {
            co_await controller->stop();
        }
        co_await controller->turnDone();
    }
    if (ports_.checkpointStore) {
        co_await ports_.checkpointStore->deleteConversation(conversationId);
    }
    // Another call may have removed or replaced this controller during the awaits; then there is
    // nothing left here to detach.
    if (!controller || disposed_ || controllerFor(conversationId) != controller) {
        co_return;
    }
    detachController(controller);
    Task<void> disposing = controller->dispose();
    co_await std::move(disposing);
    byConversation_.erase(conversationId);
    // current_ must not stay on a disposed controller, so a fresh one takes its place.
    if (current_ == controller) {
        current_ = createController();
        notify();
    }
}

// Swallows and logs the failure, so the caller in releaseAllRuns always goes on to complete its
// completer; otherwise one failed close would leave the exit waiting.
Task<void> AiChatRunCoordinator::closeForExit(std::shared_ptr<AiChatSessionController> controller) {
    try {
        co_await controller->closeForExit();
    } catch (...) {
        diagnostic("Could not close AI run for exit: " + describeError(std::current_exception()));
    }
}

Task<void> AiChatRunCoordinator::releaseAllRuns() {
    auto self = shared_from_this();
    co_await ready_.future();
    // All at once: one controller whose release hangs must not keep the others from saving.
    std::vector<Completer<>> closed;
    for (const auto& [controller, id] : listeners_) {
        Completer<> done;
        closed.push_back(done);
        // The lambda takes everything as parameters because a coroutine's parameters live in its
        // frame, while captures would die with the temporary lambda at the first suspension.
        spawn(
            [](std::shared_ptr<AiChatRunCoordinator> owner,
               std::shared_ptr<AiChatSessionController> c, Completer<> finished) -> Task<void> {
                co_await owner->closeForExit(std::move(c));
                finished.complete();
            }(self, controller, done),
            "AI run exit close");
    }
    for (const Completer<>& done : closed) {
        co_await done.future();
    }
    dispose();
}

Task<void> AiChatRunCoordinator::releaseAllRunsWithin(std::chrono::milliseconds limit) {
    auto self = shared_from_this();
    // After a time-out the release goes on by itself and still ends in dispose(); only this wait
    // is given up.
    Task<bool> bounded = waitAtMost(releaseAllRuns(), limit);
    const bool inTime = co_await std::move(bounded);
    if (!inTime) {
        diagnostic("Could not release AI runs on exit: timed out");
    }
}

void AiChatRunCoordinator::dispose() {
    if (disposed_) {
        return;
    }
    // Set first, so changes and notices that arrive during the teardown return early. A second
    // call, for instance after a late releaseAllRuns, does nothing.
    disposed_ = true;
    ++openGeneration_;
    leaseRetryTimers_.clear();
    leaseRetryDue_.clear();
    // The copy holds a reference to each controller through the loop and stays valid if a callback
    // changes listeners_. Each listener is removed before its controller is detached and disposed.
    const auto owned = listeners_;
    for (const auto& [controller, id] : owned) {
        controller->removeListener(id);
        controller->detach();
        spawn(controller->dispose(), "AI controller dispose");
    }
    listeners_.clear();
    byConversation_.clear();
    viewers_.clear();
    lastRunning_.clear();
    coordinatorListeners_.clear();
}

}  // namespace kestrova::ai
