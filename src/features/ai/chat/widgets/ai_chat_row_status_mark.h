// The mark at the end of a recent chat's row: its age, "Working" with a spinning ring while a
// reply runs, or the age in bold after a dot while a finished reply waits unread. A change of
// form cross-fades and resizes in 180 ms; a chat that turns unread on screen flares its dot.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include <memory>
#include <string>

#include "design/widgets/prism_controls.h"

namespace kestrova::ai {

struct AiChatRowStatusInputs {
    std::string label;
    bool working = false;
    bool unread = false;
    int landingDelayMs = 640;
};

class AiChatRowStatusMark : public Gtk::Stack {
  public:
    explicit AiChatRowStatusMark(AiChatRowStatusInputs inputs);
    ~AiChatRowStatusMark() override;

    void setInputs(AiChatRowStatusInputs inputs);
    // "working", "unread" or "idle".
    std::string form() const;
    bool landing() const { return landing_; }

  private:
    class Dot;
    void apply();

    AiChatRowStatusInputs inputs_;
    bool landing_ = false;
    Gtk::Box working_{Gtk::ORIENTATION_HORIZONTAL, 6};
    design::PrismRing ring_;
    Gtk::Label workingLabel_{"Working"};
    Gtk::Box unread_{Gtk::ORIENTATION_HORIZONTAL, 7};
    std::unique_ptr<Dot> dot_;
    Gtk::Label unreadLabel_;
    Gtk::Label idleLabel_;
};

}  // namespace kestrova::ai
