// The card that follows the pointer while notes are dragged from the home list: an icon, the
// note's words or the group's count in at most two lines, and a small badge.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "features/home_screen/logic/note_drag_chip.h"

namespace kestrova::home {

class NoteDragChip : public Gtk::Window {
  public:
    explicit NoteDragChip(const NoteDragChipContent& content);

    const Gtk::Label& label() const { return label_; }
    const Gtk::Label& badge() const { return badge_; }
    const Gtk::Image& icon() const { return icon_; }

  private:
    Gtk::Box card_{Gtk::ORIENTATION_HORIZONTAL, 10};
    Gtk::Image icon_;
    Gtk::Label label_;
    Gtk::Label badge_;
};

}  // namespace kestrova::home
