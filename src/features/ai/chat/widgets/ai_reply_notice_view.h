// The "reply ready" card in the window's root overlay: placement (top right in panel layout, else
// across the top), a fade in and out, the 7 s auto-dismiss of the host logic, hover and press
// pausing it, a click opening the chat and a close button.
#pragma once

#include <gtkmm/overlay.h>

#include <map>
#include <memory>

#include "core/async/timer_source.h"
#include "features/ai/chat/presentation/ai_reply_notice_controller.h"

namespace kestrova::ai {

class AiReplyNoticeCard;

class AiReplyNoticeView final : public AiReplyNoticeOverlay {
  public:
    explicit AiReplyNoticeView(std::shared_ptr<TimerSource> timers = nullptr);
    ~AiReplyNoticeView() override;
    void setRoot(Gtk::Overlay* root) { root_ = root; }

    Entry insert(const AiReplyNotice& notice, std::function<void()> onOpen,
                 std::function<void()> onDismissed) override;
    bool leave(Entry entry) override;
    void remove(Entry entry) override;
    // The card on screen (tests).
    AiReplyNoticeCard* card(Entry entry) const;

  private:
    std::shared_ptr<TimerSource> timers_;
    Gtk::Overlay* root_ = nullptr;
    std::map<Entry, std::unique_ptr<AiReplyNoticeCard>> cards_;
    Entry next_ = 1;
};

}  // namespace kestrova::ai
