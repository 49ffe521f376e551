/*
 * Computes the ghost's place and opacity from progress alone, with no state between calls.
 */
#include "features/festive/boo_ghost.h"

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"

namespace kestrova::festive {

namespace {

constexpr design::CubicCurve kEaseOut{0.0, 0.0, 0.58, 1.0};

}  // namespace

BooGhostFrame booGhostFrame(double t, double atX, double atY) {
    t = std::clamp(t, 0.0, 1.0);
    // The shake dies away to 0 by t = 0.25, so the path has no jump there.
    const double shake = t < 0.25 ? 2.2 * std::sin(120 * t) * (1 - t / 0.25) : 0;
    BooGhostFrame f;
    f.x = atX + 4 + shake + 6 * std::sin(8 * t);
    f.y = atY - 30 - 38 * kEaseOut(t);
    // Full at t = 0.15, half at 0.575, gone at 1.
    f.opacity = std::clamp(t < 0.15 ? t / 0.15 : 1 - (t - 0.15) / 0.85, 0.0, 1.0);
    return f;
}

}  // namespace kestrova::festive
