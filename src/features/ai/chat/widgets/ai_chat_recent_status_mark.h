// The mark at the end of a recent-chat row: the chat's age, "Working" with a spinning ring while a
// reply runs, or the age in bold beside a reply dot while a finished reply waits unread. A change
// of form cross-fades and the mark's width follows, in 180 ms (at once under reduced motion).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <string>

#include "design/widgets/drawn_view.h"
#include "design/widgets/prism_controls.h"

namespace kestrova::ai {

// The 8-pixel spectral dot of a waiting reply.
class AiRecentChatReplyDot : public design::DrawnView {
  public:
    AiRecentChatReplyDot();

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

class AiRecentChatStatusMark : public Gtk::Stack {
  public:
    AiRecentChatStatusMark();
    void update(const std::string& label, bool working, bool unread);
    // Which form shows: "working", "unread" or "idle".
    const char* form() const { return form_; }
    // The text of the form shown.
    const Gtk::Label& text() const;

  private:
    Gtk::Box working_{Gtk::ORIENTATION_HORIZONTAL, 6};
    design::PrismRing ring_;
    Gtk::Label workingText_{"Working"};
    Gtk::Box unread_{Gtk::ORIENTATION_HORIZONTAL, 7};
    AiRecentChatReplyDot dot_;
    Gtk::Label unreadText_;
    Gtk::Label idleText_;
    const char* form_ = "idle";
};

}  // namespace kestrova::ai
