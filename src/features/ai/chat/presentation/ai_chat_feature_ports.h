// What the chat feature's state stands on: the run coordinator and its sessions seen through two
// small interfaces (the app adapts the real ones; tests give fakes), the database reads of a
// reply announcement, and what the panel's surroundings do for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/async/task.h"
#include "features/ai/chat/coordination/ai_chat_run_coordinator.h"
#include "features/ai/chat/models/ai_chat_workspace_context.h"

namespace kestrova::ai {

class AiChatSessionController;

// One conversation (or the new-chat composer) as the feature state sees it.
class AiChatFeatureSession {
  public:
    virtual ~AiChatFeatureSession() = default;
    virtual std::optional<std::string> conversationId() const = 0;
    virtual bool conversationViewOpen() const = 0;
    virtual void setConversationViewOpen(bool open) = 0;
    virtual std::string composerText() const = 0;
    virtual void setComposerText(std::string text) = 0;
    // The newest assistant message with status "complete".
    virtual std::optional<std::int64_t> latestCompleteAnswerId() const = 0;
    virtual bool includesSensitiveThoughts() const = 0;
    // A fresh chat about one note: pending attachments dropped, that note its only context.
    virtual void startFromThought(AiThoughtContextAttachment note) = 0;
    virtual void prewarmCloud() = 0;
    // The real controller the views follow; none in tests.
    virtual std::shared_ptr<AiChatSessionController> controller() const { return nullptr; }
};

class AiChatFeatureRuns {
  public:
    virtual ~AiChatFeatureRuns() = default;
    virtual std::shared_ptr<AiChatFeatureSession> current() = 0;
    // None when a newer open overtook this one.
    virtual Task<std::shared_ptr<AiChatFeatureSession>> openConversation(
        std::optional<std::string> conversationId) = 0;
    virtual Task<void> stopConversation(std::string conversationId) = 0;
    virtual void setViewer(const void* viewer, std::optional<std::string> conversationId) = 0;
    virtual void removeViewer(const void* viewer) = 0;
    virtual void setWorkspaceContext(AiChatWorkspaceContext context) = 0;
    virtual std::optional<AiChatRunCompletion> lastCompletion() const = 0;
    virtual std::optional<AiChatRunNotice> lastNotice() const = 0;
    virtual int addListener(std::function<void()> listener) = 0;
    virtual void removeListener(int id) = 0;
    virtual std::shared_ptr<AiChatRunCoordinator> coordinator() const { return nullptr; }
};

// The rows a reply announcement reads.
struct AiChatNoticeChat {
    std::string title;
    bool archived = false;
    bool deleted = false;
};
struct AiChatFeatureReads {
    // The newest non-deleted assistant message: id and status.
    std::function<Task<std::optional<std::pair<std::int64_t, std::string>>>(std::string)>
        latestAssistantStatus{};
    std::function<Task<std::optional<AiChatNoticeChat>>(std::string conversationId)> chat{};
    std::function<Task<std::optional<std::string>>(std::int64_t messageId)> messageContent{};
};

// What the home screen and the shell do for the panel. Unset members do nothing.
struct AiChatFeatureShell {
    std::function<void(const std::string& message, bool isError)> snackbar{};
    // Reveal the docked chat (the home's AI surface).
    std::function<void()> openAiSurface{};
    // Close every route above the home screen.
    std::function<void()> closeRoutesAboveHome{};
    // Push a full page with a panel of this state ("Back" leaves it).
    std::function<void()> pushChatPage{};
    std::function<void()> focusMessageField{};
};

}  // namespace kestrova::ai
