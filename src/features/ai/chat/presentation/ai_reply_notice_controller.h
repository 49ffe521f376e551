// The one in-app "reply ready" notice: the controller puts at most one into the root overlay and
// replaces it when another arrives; the host logic runs its life there (7 s auto-dismiss paused
// while hovered or pressed, a one-time animated leave, a swipe that removes at once).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/timer_source.h"
#include "features/ai/chat/models/ai_chat_title_text.h"

namespace kestrova::ai {

inline constexpr const char* kReplyNotFinished = "The reply could not be finished.";

struct AiReplyNotice {
    std::string conversationId;
    std::string title;
    std::string body;
    // The chat is docked as a side panel (the card stands top right, else across the top).
    bool panelLayout = false;
};

// The root overlay the notices go into (a GTK overlay in the app).
class AiReplyNoticeOverlay {
  public:
    virtual ~AiReplyNoticeOverlay() = default;
    using Entry = std::uint64_t;
    virtual Entry insert(const AiReplyNotice& notice, std::function<void()> onOpen,
                         std::function<void()> onDismissed) = 0;
    // Asks the entry's host to leave with its animation; false when it is not mounted.
    virtual bool leave(Entry entry) = 0;
    virtual void remove(Entry entry) = 0;
};

class AiReplyNoticeController {
  public:
    explicit AiReplyNoticeController(std::shared_ptr<AiReplyNoticeOverlay> overlay = nullptr)
        : overlay_(std::move(overlay)) {}
    void setOverlay(std::shared_ptr<AiReplyNoticeOverlay> overlay) {
        overlay_ = std::move(overlay);
    }

    void show(AiReplyNotice notice, std::function<void()> open);
    void dismissFor(const std::string& conversationId);
    void remove();
    const std::optional<std::string>& conversationId() const { return conversationId_; }
    bool shown() const { return entry_.has_value(); }

  private:
    std::shared_ptr<AiReplyNoticeOverlay> overlay_;
    std::optional<AiReplyNoticeOverlay::Entry> entry_;
    std::optional<std::string> conversationId_;
};

// The notice host's timers and exit, apart from its drawing.
class AiReplyNoticeHostLogic {
  public:
    static constexpr std::chrono::milliseconds kAutoDismiss{7000};
    static constexpr std::chrono::milliseconds kEnter{180};
    static constexpr std::chrono::milliseconds kExit{280};

    struct Hooks {
        // Run the presence animation backwards, then call `done`.
        std::function<void(std::function<void()> done)> runExit{};
        std::function<bool()> reducedMotion{};
        std::function<void()> onDismissed{};
    };
    AiReplyNoticeHostLogic(std::shared_ptr<TimerSource> timers, Hooks hooks);
    ~AiReplyNoticeHostLogic() { *alive_ = false; }
    AiReplyNoticeHostLogic(const AiReplyNoticeHostLogic&) = delete;
    AiReplyNoticeHostLogic& operator=(const AiReplyNoticeHostLogic&) = delete;

    void start();
    void setHovered(bool hovered);
    void setPressed(bool pressed);
    void leave();
    void swipeCompleted();
    bool leaving() const { return leaving_; }
    bool timerRunning() const { return timer_.isActive(); }

  private:
    void schedule();

    std::shared_ptr<TimerSource> timers_;
    Hooks hooks_;
    TimerSlot timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool hovered_ = false;
    bool pressed_ = false;
    bool leaving_ = false;
    bool dismissed_ = false;
};

}  // namespace kestrova::ai
