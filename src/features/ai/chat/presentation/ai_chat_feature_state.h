// The one screen state of the AI chat inside the home screen, which every panel host draws: the
// docked column, the drawer of narrow windows, a full page and the AI sheet over a note. It keeps
// the message field's text bound to the current session's draft, decides which host draws the
// chat, tells the coordinator which conversation is in view (clearing its marks), announces
// finished replies, and serves launch requests, the stop signal and tapped reply notifications.
// It owns no conversation data: replies run in the coordinator and outlive it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/state/provider_subscription.h"
#include "features/ai/chat/coordination/ai_chat_panel_holders.h"
#include "features/ai/chat/coordination/ai_reply_alerts.h"
#include "features/ai/chat/presentation/ai_chat_feature_ports.h"
#include "features/ai/chat/presentation/ai_reply_notice_controller.h"

namespace kestrova {
class ProviderContainer;
}

namespace kestrova::ai {

inline constexpr const char* kAiChatUnavailable = "AI chat is unavailable in this build.";
inline constexpr const char* kSensitiveNoteLaunch =
    "This note is sensitive. Turn on Sensitive notes in chat settings to let the assistant read "
    "it.";

// How the home screen reaches the panel: the feature fills both while it lives.
struct AiChatHandle {
    std::function<void()> cancelVoiceInput{};
    std::function<void()> focusComposer{};
};

struct AiChatFeatureInputs {
    // The home shows its desktop layout: a chat opened from a notice opens docked, not as a page.
    bool wideLayout = false;
    std::vector<std::int64_t> visibleThoughtIds{};
    std::shared_ptr<AiChatHandle> handle{};
};

class AiChatFeatureState {
  public:
    using Host = const void*;
    using FrameScheduler = std::function<void(std::function<void()>)>;

    struct Dependencies {
        ProviderContainer* container = nullptr;
        std::shared_ptr<AiChatFeatureRuns> runs{};
        AiChatFeatureReads reads{};
        AiChatFeatureShell shell{};
        std::shared_ptr<AiReplyNoticeOverlay> noticeOverlay{};
        // A panel of this state for a presenter (the widget layer fills it).
        std::function<std::unique_ptr<Gtk::Widget>(std::function<void()> onClose)> buildPanel{};
        // After the current frame; the default is the app's afterFrame.
        FrameScheduler afterFrame{};
    };

    AiChatFeatureState(Dependencies dependencies, AiChatFeatureInputs inputs);
    ~AiChatFeatureState();
    AiChatFeatureState(const AiChatFeatureState&) = delete;
    AiChatFeatureState& operator=(const AiChatFeatureState&) = delete;

    void update(AiChatFeatureInputs inputs);
    // Idempotent; the destructor calls it.
    void dispose();
    bool disposed() const { return disposed_; }

    // The message field, the same text in every host.
    const std::string& messageText() const { return messageText_; }
    // The user's edit: warms the cloud connection when it holds text.
    void setMessageText(std::string text);

    // Host registry.
    void attachHost(Host host, bool enabled);
    void updateHostEnabled(Host host, bool enabled);
    void detachHost(Host host);
    bool drawsChat(Host host) const;
    std::optional<Host> shownHost() const { return shownHost_; }

    // Change notification: content (what a panel draws) and hosts (which host draws).
    int addContentListener(std::function<void()> listener);
    int addHostListener(std::function<void()> listener);
    void removeListener(int id);
    void refreshContent(const std::function<void()>& change = {});

    void setLifecycle(std::optional<AiAppLifecycle> state);
    bool hasVisibleHost() const;
    std::optional<std::string> viewedConversationId() const;

    const std::shared_ptr<AiChatFeatureSession>& session() const { return composerSession_; }
    AiChatFeatureRuns& runs() { return *deps_.runs; }
    AiReplyNoticeController& replyNotices() { return replyNotices_; }
    bool wideLayout() const { return inputs_.wideLayout; }

    // Opens a conversation from a notice (or a tapped notification, which checks the chat).
    Task<void> openConversationFromNotice(std::string conversationId, bool fromNotification);
    // The back button: the panel returns to the recent chats.
    void backToRecentChats();

    void cancelVoiceRecording();
    std::uint64_t voiceGeneration() const { return voiceGeneration_; }

  private:
    void onSessionChanged();
    void refreshViewedConversation();
    void scheduleHostRefresh();
    void fillHandle(const std::shared_ptr<AiChatHandle>& handle);
    void notifyAll(const std::map<int, std::function<void()>>& listeners);
    void snackbar(const std::string& message, bool isError) const;
    bool surfacesEnabled() const;
    Task<void> handleRunCompletion(std::string conversationId);
    Task<void> handleLaunch(AiChatLaunchRequest request);
    void takeNotificationOpen();

    Dependencies deps_;
    AiChatFeatureInputs inputs_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool disposed_ = false;
    std::shared_ptr<AiChatFeatureSession> composerSession_;
    std::uint64_t seenCompletionSequence_ = 0;
    std::uint64_t seenNoticeSequence_ = 0;
    std::uint64_t launchGeneration_ = 0;
    std::vector<Host> attachedHosts_;
    std::vector<Host> visibleHosts_;  // insertion order
    std::optional<Host> shownHost_;
    bool hostRefreshScheduled_ = false;
    AiReplyNoticeController replyNotices_;
    std::optional<std::pair<std::string, std::optional<std::int64_t>>> lastViewed_;
    std::optional<AiAppLifecycle> lifecycle_;
    std::string messageText_;
    bool voiceRecording_ = false;
    bool voiceTranscribing_ = false;
    std::uint64_t voiceGeneration_ = 0;
    int runsListener_ = 0;
    std::vector<ProviderSubscription> subscriptions_;
    std::map<int, std::function<void()>> contentListeners_;
    std::map<int, std::function<void()>> hostListeners_;
    int nextListener_ = 1;
};

}  // namespace kestrova::ai
