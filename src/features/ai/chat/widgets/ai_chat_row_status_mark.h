// The mark at the end of a recent-chat row: the chat's age, "Working" with a spinning ring while a
// reply runs, or the age in bold beside a reply dot while a finished reply waits unread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "design/widgets/drawn_view.h"
#include "design/widgets/prism_controls.h"

namespace kestrova::ai {

// The 8-pixel spectral dot of a waiting reply.
class AiChatReplyDot : public design::DrawnView {
  public:
    AiChatReplyDot();

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

class AiChatRowStatusMark : public Gtk::Box {
  public:
    AiChatRowStatusMark();
    void update(const std::string& label, bool working, bool unread);
    // Which form shows: "working", "unread" or "idle".
    const char* form() const { return form_; }
    const Gtk::Label& text() const { return label_; }

  private:
    design::PrismRing ring_;
    AiChatReplyDot dot_;
    Gtk::Label label_;
    const char* form_ = "idle";
};

}  // namespace kestrova::ai
