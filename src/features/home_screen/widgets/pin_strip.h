// The pin line: a strip across the top of the note list that shows only while a note is dragged
// and pins the notes dropped on it.
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "design/widgets/sliding_slot.h"

namespace kestrova::home {

class PinStrip : public design::SlidingSlot {
  public:
    static constexpr const char* kName = "home-pin-strip";
    static constexpr int kHeight = 32;

    explicit PinStrip(std::function<void(std::vector<std::int64_t>)> dropped);

    void setDragging(bool dragging);
    Gtk::Widget& target() { return box_; }

  private:
    std::function<void(std::vector<std::int64_t>)> dropped_;
    Gtk::EventBox box_;
    Gtk::Label label_{"Drop here to pin"};
    bool hover_ = false;
};

}  // namespace kestrova::home
