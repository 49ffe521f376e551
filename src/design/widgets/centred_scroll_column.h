// A scrolled window's content that is one scrollable widget (a text view) held in a centred
// column at most `maxWidth` wide. The child still scrolls itself: the column hands the scrolled
// window's adjustments straight to it, so a long text is laid out a screen at a time (GTK lays out
// at once every line a text view's allocation shows, and a text view inside a viewport is given
// its whole height). The margins beside the column take the pointer's scrolling like the rest.
#pragma once

#include <gtkmm/bin.h>

namespace kestrova::design {

// Made managed: the scrolled window it is added to owns it.
Gtk::Bin* makeCentredScrollColumn(int maxWidth);

}  // namespace kestrova::design
