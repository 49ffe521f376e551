/*
 * Computes one frame of the opening window by blending each edge from the origin rectangle to the
 * full screen along an eased progress, with opacity on a faster curve of its own.
 */
#include "features/constellation_graph/logic/expand_transition.h"

#include <algorithm>

#include "design/motion/easing.h"

namespace kestrova::constellation {

ExpandFrame expandFrameAt(Rect origin, Size full, double value) {
    constexpr design::CubicCurve kProgress{0.4, 0.0, 0.2, 1.0};
    constexpr design::CubicCurve kEaseOut{0.0, 0.0, 0.58, 1.0};
    const Rect whole{0, 0, full.width, full.height};
    Rect start = origin;
    // An empty origin, or one off the screen, opens from the whole screen.
    if (!(origin.width() > 0) || !(origin.height() > 0) || !origin.overlaps(whole)) {
        start = whole;
    }
    const double t = std::clamp(value, 0.0, 1.0);
    const double p = kProgress(t);
    ExpandFrame f;
    // Opacity is complete at t = 0.3, while the window is still growing.
    f.opacity = kEaseOut(std::clamp(t / 0.3, 0.0, 1.0));
    f.window = {start.left + (whole.left - start.left) * p, start.top + (whole.top - start.top) * p,
                start.right + (whole.right - start.right) * p,
                start.bottom + (whole.bottom - start.bottom) * p};
    f.radius = 22 * (1 - p);
    f.scale = 0.94 + 0.06 * p;
    const double cx = (start.left + start.right) / 2;
    const double cy = (start.top + start.bottom) / 2;
    // Maps the start's centre to -1..1 across the screen: at width 400, a centre at 300 gives 0.5.
    // A screen without width or height gives 0 instead of a division by zero.
    f.anchor = {full.width > 0 ? cx / full.width * 2 - 1 : 0,
                full.height > 0 ? cy / full.height * 2 - 1 : 0};
    return f;
}

}  // namespace kestrova::constellation
