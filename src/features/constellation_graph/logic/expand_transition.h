// The expanding window of the star map opened from its launcher icon: for an animation value,
// the window rectangle, its corner radius, the page's scale about an anchor and its opacity.
#pragma once

#include "features/constellation_graph/logic/geometry.h"

namespace kestrova::constellation {

struct ExpandFrame {
    Rect window;
    double radius = 0;
    double scale = 1;
    double opacity = 1;
    Point anchor;  // relative alignment, -1..1 on each axis
};

ExpandFrame expandFrameAt(Rect origin, Size full, double t);

}  // namespace kestrova::constellation
