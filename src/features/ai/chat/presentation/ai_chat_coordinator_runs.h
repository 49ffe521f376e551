// The feature state's view of the app's run coordinator and its controllers. One session object
// per controller, so "the current session changed" is a plain pointer comparison.
#pragma once

#include <map>
#include <memory>

#include "features/ai/chat/presentation/ai_chat_feature_ports.h"

namespace kestrova::ai {

class AiChatCoordinatorRuns final : public AiChatFeatureRuns {
  public:
    explicit AiChatCoordinatorRuns(std::shared_ptr<AiChatRunCoordinator> coordinator);

    std::shared_ptr<AiChatFeatureSession> current() override;
    Task<std::shared_ptr<AiChatFeatureSession>> openConversation(
        std::optional<std::string> conversationId) override;
    Task<void> stopConversation(std::string conversationId) override;
    void setViewer(const void* viewer, std::optional<std::string> conversationId) override;
    void removeViewer(const void* viewer) override;
    void setWorkspaceContext(AiChatWorkspaceContext context) override;
    std::optional<AiChatRunCompletion> lastCompletion() const override;
    std::optional<AiChatRunNotice> lastNotice() const override;
    int addListener(std::function<void()> listener) override;
    void removeListener(int id) override;
    std::shared_ptr<AiChatRunCoordinator> coordinator() const override { return coordinator_; }

    std::shared_ptr<AiChatFeatureSession> sessionOf(
        const std::shared_ptr<AiChatSessionController>& controller);

  private:
    std::shared_ptr<AiChatRunCoordinator> coordinator_;
    std::map<const AiChatSessionController*, std::weak_ptr<AiChatFeatureSession>> sessions_;
};

// The newest assistant message whose status is "complete".
std::optional<std::int64_t> latestCompleteAnswerOf(const AiChatSessionController& controller);

}  // namespace kestrova::ai
