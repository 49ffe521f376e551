// Paints a note row in the middle of its exit: scaled about its centre, faded, greyed, inside the
// room it still takes, with the archive hairline or the move's dispersion over it.
#pragma once

#include <cairomm/context.h>

#include <functional>

#include "design/color.h"
#include "features/home_screen/logic/row_exit_motion.h"

namespace kestrova::home {

// `room`: the height the row takes now; `full`: its natural height. `paint(top)` draws the row
// with its top at `top`. `ink`: the on-surface colour (the hairline's).
void paintRowInMotion(
    const Cairo::RefPtr<Cairo::Context>& cr, const RowMotion& motion, double y, double width,
    double room, double full, bool dark, design::Argb ink,
    const std::function<void(const Cairo::RefPtr<Cairo::Context>&, double top)>& paint);

}  // namespace kestrova::home
