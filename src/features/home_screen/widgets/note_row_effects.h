// What moves with a note row: the panels a sideways swipe reveals and the grab-hold hint.
#pragma once

#include <cairomm/context.h>
#include <gtkmm/widget.h>

#include "db/gen/thoughts.h"
#include "design/color.h"

namespace kestrova::home {

// To the right the process panel in the colours of what the note is, livelier as the swipe goes
// on; to the left a muted panel with the archive icon. `offset` is the row's sideways shift.
void paintSwipeBackground(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr,
                          const db::Thought& note, double x, double y, double w, double h,
                          double offset);
// The hint that a held row is about to be picked up: a wash, a growing disc, a filling track
// along the bottom and an outline, in `color`, for the hint's value (0..1).
void paintGrabHoldHint(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w,
                       double h, design::Argb color, double value);

}  // namespace kestrova::home
