// Telling the user about a finished reply outside the chat: in the foreground a light haptic tap
// (none on Linux), in the background a desktop notification with the chat's title and the start
// of the reply as plain text. Sensitive chats never show their text.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/state/notifier.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

// The desktop notification side the alerts talk to (implemented by the notification service over
// libnotify). One notification per conversation, with the payload
// "kestro-ai-reply:<conversation id>"; false when nothing was shown (settings, no service).
class AiReplyNotifications {
  public:
    virtual ~AiReplyNotifications() = default;
    virtual Task<bool> showAiReplyNotification(std::string conversationId, std::string title,
                                               std::string body) = 0;
    virtual void clearAiReplyNotification(const std::string& /*conversationId*/) {}
};

// The conversation a tapped reply notification asks the chat panel to open; the panel takes it.
class AiReplyNotificationOpenNotifier : public Notifier<std::optional<std::string>> {
  public:
    std::optional<std::string> build() override { return std::nullopt; }
    void request(std::string conversationId) { setState(std::move(conversationId)); }
    std::optional<std::string> take() {
        std::optional<std::string> value = state();
        setState(std::nullopt);
        return value;
    }
};
inline const auto aiReplyNotificationOpenProvider =
    NotifierProvider<AiReplyNotificationOpenNotifier>({.name = "aiReplyNotificationOpenProvider"});

enum class AiAppLifecycle { resumed, inactive, hidden, paused, detached };

class AiReplyAlerts {
  public:
    struct Dependencies {
        std::shared_ptr<db::AppDatabase> database{};
        std::shared_ptr<AiReplyNotifications> notifications{};
        std::function<std::optional<AiAppLifecycle>()> lifecycle{};
        std::function<void()> haptic{};
        std::function<void(const std::string& message)> logDiagnostic{};
    };
    explicit AiReplyAlerts(Dependencies dependencies) : deps_(std::move(dependencies)) {}

    // Never throws.
    Task<void> announce(std::string conversationId);

    struct Composed {
        std::string title;
        std::string body;
    };
    static Composed compose(bool sensitive, const std::optional<std::string>& chatTitle,
                            const std::string& status, const std::string& content);

  private:
    Task<void> announceBody(std::string conversationId);
    bool inForeground() const;
    Dependencies deps_;
};

// The plain-text preview of a reply: code fences, citations, link targets and markdown marks
// dropped, white space collapsed, at most 200 characters and "…".
std::string replyNotificationText(std::string_view markdown);

}  // namespace kestrova::ai
