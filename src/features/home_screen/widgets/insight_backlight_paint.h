// Paints the insight backlight around a note row: a soft glow, a blurred ring and a thin inner
// line, each a sweep through the backlight colours turned by the phase (one turn per 3.6 s).
#pragma once

#include <cairomm/context.h>

#include <vector>

#include "design/color.h"

namespace kestrova::home {

// The row's rectangle x, y, w, h in the context's coordinates.
void paintInsightBacklight(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w,
                           double h, double phase, const std::vector<design::Argb>& colors);

}  // namespace kestrova::home
