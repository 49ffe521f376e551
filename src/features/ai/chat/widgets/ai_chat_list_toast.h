// The list's own short notice at the top of the panel: an icon, the message and, for an
// archive, "Undo" for the notice's duration. One at a time; a new one replaces the old.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <functional>
#include <memory>

#include "core/async/timer_source.h"
#include "features/ai/chat/lists/ai_chat_list_actions.h"

namespace kestrova::ai {

class AiChatListToast : public Gtk::Revealer {
  public:
    explicit AiChatListToast(std::shared_ptr<TimerSource> timers);
    void present(AiChatListNotice notice);
    void dismiss();
    bool presented() const { return get_reveal_child(); }
    const Gtk::Label& message() const { return label_; }
    Gtk::Button& action() { return action_; }

  private:
    std::shared_ptr<TimerSource> timers_;
    Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::Image icon_;
    Gtk::Label label_;
    Gtk::Button action_;
    std::function<void()> onAction_;
    TimerSlot timer_;
};

}  // namespace kestrova::ai
