// The whole-conversation actions of the chat lists: pin and unpin, rename, archive with a 3 s
// undo, restore, delete and delete every archived chat. Each writes the chat tables, tidies the
// runs and what the panel remembers of the conversation, confirms with a short notice and asks
// the chat sync to push. Failures are caught and shown ("Unable to … chat"), never thrown; a
// chat that no longer exists gets no success notice.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

class AiChatRunCoordinator;
class AiChatSettingsStore;
class AiChatUnreadReplies;
enum class AiConversationMenuAction;

inline constexpr std::chrono::milliseconds kAiChatArchiveUndoWindow{3000};

// A short notice below the top app bar; `icon` is a theme icon name.
struct AiChatListNotice {
    std::string message{};
    std::string icon{};
    bool isError = false;
    std::optional<std::string> actionLabel{};
    std::function<void()> onAction{};
    std::chrono::milliseconds duration{4000};
};
using AiChatNoticeSink = std::function<void(AiChatListNotice)>;

struct AiChatConfirmText {
    std::string title{};
    std::string message{};
    std::string confirmLabel{};
};

struct AiChatListActionPorts {
    std::shared_ptr<db::AppDatabase> database{};
    // Whether the panel that started an action is still shown.
    std::function<bool()> panelShown{};
    // The panel's notices.
    AiChatNoticeSink notice{};
    // The app's notices, taken when an archive starts so that its undo still works and reports
    // after the panel closed; an empty sink (or none) means there is no app overlay any more.
    std::function<AiChatNoticeSink()> rootNotice{};
    // A yes/no question; true only for the confirming button.
    std::function<Task<bool>(AiChatConfirmText)> confirm{};
    // The rename dialog: the new name, or none when cancelled.
    std::function<Task<std::optional<std::string>>(std::string currentTitle)> askName{};
    // Push the chat tables, with the reason.
    std::function<void(std::string reason)> chatSync{};
    std::function<bool()> sensitiveHidden{};
    // The conversation the panel's current session shows, and switching it to a fresh chat.
    std::function<std::optional<std::string>()> shownConversation{};
    std::function<void()> openFreshChat{};
    // Stops or discards the conversation's run and disposes its session (the coordinator).
    std::function<Task<void>(std::string conversationId)> forgetRuns{};
    // What else the panel keeps for a deleted conversation (scroll offset, reply notice).
    std::function<void(const std::string& conversationId)> forgetPanelMemory{};
    std::shared_ptr<AiChatSettingsStore> settingsStore{};
    std::shared_ptr<AiChatUnreadReplies> unread{};
    // The chat settings of one conversation (the open conversation's menu).
    std::function<void(const std::string& conversationId)> openChatSettings{};
    std::function<void(const std::string& message)> logDiagnostic{};
};

// Fills the members a run coordinator answers, where unset: the runs to forget, the shown
// conversation (the current session's), a fresh chat, and the chat sync of the current session.
void bindAiChatListPortsToCoordinator(AiChatListActionPorts& ports,
                                      const std::shared_ptr<AiChatRunCoordinator>& coordinator);

class AiChatListActions : public std::enable_shared_from_this<AiChatListActions> {
  public:
    static std::shared_ptr<AiChatListActions> create(AiChatListActionPorts ports);
    explicit AiChatListActions(AiChatListActionPorts ports) : ports_(std::move(ports)) {}

    Task<void> setPinned(std::string conversationId, bool pinned);
    Task<void> rename(std::string conversationId, std::optional<std::string> currentTitle = {});
    Task<void> archive(std::string conversationId);
    Task<void> restore(std::string conversationId);
    Task<void> remove(std::string conversationId);
    Task<void> removeAllArchived();
    // A choice of the open conversation's menu for `conversationId` (nothing without one).
    Task<void> dispatch(AiConversationMenuAction action, std::optional<std::string> conversationId);

  private:
    Task<bool> isLive(std::string conversationId);
    Task<void> undoArchive(std::string conversationId, AiChatNoticeSink root);
    bool shown() const;
    void show(AiChatListNotice notice) const;
    void sync(std::string reason) const;
    void fail(const std::string& message, const std::string& what) const;

    AiChatListActionPorts ports_;
};

}  // namespace kestrova::ai
