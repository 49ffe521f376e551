// The look of the calendar's Week/Month switch: two joined segments in a rounded frame, the
// current one filled with its bold label in the full text colour, the other clear with its
// label at 70 %; a change fades over 160 ms (CSS transitions, off when animations are).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/togglebutton.h>

namespace kestrova::calendar {

// Applies the current theme's colours; call again when the theme changes.
void styleViewSwitch(Gtk::Box& frame, Gtk::ToggleButton& first, Gtk::ToggleButton& second);

}  // namespace kestrova::calendar
