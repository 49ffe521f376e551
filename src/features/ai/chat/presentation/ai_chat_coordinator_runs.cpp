/*
 * Adapts the run coordinator and its session controllers to the interfaces the feature state works
 * with. Most calls pass straight through to the coordinator. Controllers coming back from it go
 * through sessionOf, which hands out one wrapper per controller for as long as someone holds that
 * wrapper. The wrapper in turn owns its controller, and the cache keeps only weak references, so
 * neither is kept alive by the cache.
 */
#include "features/ai/chat/presentation/ai_chat_coordinator_runs.h"

#include "features/ai/chat/application/ai_chat_session_controller.h"

namespace kestrova::ai {
namespace {

class ControllerSession final : public AiChatFeatureSession {
  public:
    explicit ControllerSession(std::shared_ptr<AiChatSessionController> controller)
        : controller_(std::move(controller)) {}

    std::optional<std::string> conversationId() const override {
        return controller_->conversationId();
    }
    bool conversationViewOpen() const override { return controller_->conversationViewOpen(); }
    void setConversationViewOpen(bool open) override { controller_->setConversationViewOpen(open); }
    std::string composerText() const override { return controller_->composerText(); }
    void setComposerText(std::string text) override {
        controller_->setComposerText(std::move(text));
    }
    std::optional<std::int64_t> latestCompleteAnswerId() const override {
        return latestCompleteAnswerOf(*controller_);
    }
    bool includesSensitiveThoughts() const override {
        return controller_->currentSettings().includeSensitiveThoughts;
    }
    void startFromThought(AiThoughtContextAttachment note) override {
        controller_->setPendingAttachments({});
        controller_->setManualThoughtContext({std::move(note)});
    }
    void prewarmCloud() override { controller_->prewarmCloud(); }
    std::shared_ptr<AiChatSessionController> controller() const override { return controller_; }

  private:
    // Shared ownership matters to the cache in sessionOf: while a session lives, its controller's
    // address cannot be reused by another controller.
    std::shared_ptr<AiChatSessionController> controller_;
};

}  // namespace

// Walks from the back, so messages must be ordered oldest to newest. With assistant messages 2
// (complete) and 4 (another status), the result is 2; with no complete answer it is empty.
std::optional<std::int64_t> latestCompleteAnswerOf(const AiChatSessionController& controller) {
    const auto& messages = controller.messages();
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->role == "assistant" && it->status == "complete") {
            return it->id;
        }
    }
    return std::nullopt;
}

AiChatCoordinatorRuns::AiChatCoordinatorRuns(std::shared_ptr<AiChatRunCoordinator> coordinator)
    : coordinator_(std::move(coordinator)) {}

// Gives null for a null controller. The same object comes back only while a caller still holds the
// earlier one; after that a new wrapper is made.
std::shared_ptr<AiChatFeatureSession> AiChatCoordinatorRuns::sessionOf(
    const std::shared_ptr<AiChatSessionController>& controller) {
    if (!controller) {
        return nullptr;
    }
    // Expired entries must go before the lookup. A freed controller's address may now belong to a
    // new one, and its old entry would be found under the same key.
    std::erase_if(sessions_, [](const auto& entry) { return entry.second.expired(); });
    if (const auto it = sessions_.find(controller.get()); it != sessions_.end()) {
        if (auto session = it->second.lock()) {
            return session;
        }
    }
    auto session = std::make_shared<ControllerSession>(controller);
    // Stored as a weak reference, so the caller's pointer is what keeps the session alive.
    sessions_[controller.get()] = session;
    return session;
}

std::shared_ptr<AiChatFeatureSession> AiChatCoordinatorRuns::current() {
    return sessionOf(coordinator_->current());
}

Task<std::shared_ptr<AiChatFeatureSession>> AiChatCoordinatorRuns::openConversation(
    std::optional<std::string> conversationId) {
    auto pending = coordinator_->openConversation(std::move(conversationId));
    auto controller = co_await std::move(pending);
    // A null controller becomes a null session, which handleLaunch treats as a reason to stop.
    co_return sessionOf(controller);
}

Task<void> AiChatCoordinatorRuns::stopConversation(std::string conversationId) {
    auto pending = coordinator_->stopConversation(std::move(conversationId));
    co_await std::move(pending);
}

void AiChatCoordinatorRuns::setViewer(const void* viewer,
                                      std::optional<std::string> conversationId) {
    coordinator_->setViewer(viewer, std::move(conversationId));
}

void AiChatCoordinatorRuns::removeViewer(const void* viewer) {
    coordinator_->removeViewer(viewer);
}

void AiChatCoordinatorRuns::setWorkspaceContext(AiChatWorkspaceContext context) {
    coordinator_->setWorkspaceContext(std::move(context));
}

std::optional<AiChatRunCompletion> AiChatCoordinatorRuns::lastCompletion() const {
    return coordinator_->lastCompletion();
}

std::optional<AiChatRunNotice> AiChatCoordinatorRuns::lastNotice() const {
    return coordinator_->lastNotice();
}

int AiChatCoordinatorRuns::addListener(std::function<void()> listener) {
    return coordinator_->addListener(std::move(listener));
}

void AiChatCoordinatorRuns::removeListener(int id) {
    coordinator_->removeListener(id);
}

}  // namespace kestrova::ai
