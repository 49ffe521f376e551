/*
 * Computes the bat's frame from the time and the stage width alone, keeping nothing between calls:
 * a sway on the perch before 2 s, then a flight along a curve until 4.2 s, after which the clamp
 * holds the last frame.
 */
#include "features/festive/settings_bat_frame.h"

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"

namespace kestrova::festive {

BatFrame settingsBatFrame(double t, double stageWidth) {
    BatFrame f;
    const double w = stageWidth;
    if (t < 2) {
        f.width = 34;
        f.height = 46;
        f.x = 0.62 * w - 17;
        f.y = 0;
        f.angle = std::sin(1.4 * M_PI * t) * 0.12 * (1 - 0.2 * t);
        if (t > 1.65) {
            f.angle += 0.08 * std::sin(60 * (t - 1.65));  // a shiver before letting go
        }
        f.eyesClosed = t > 0.9 && t < 1.05;
        return f;
    }
    f.flying = true;
    const double p = std::clamp((t - 2) / 2.2, 0.0, 1.0);
    // The eased q drives only the path; size and fade follow the linear p.
    const double q = design::curves::easeIn(p);
    // The quadratic Bézier from the perch through (0.3 W, 140) to past the right edge.
    const double x0 = 0.62 * w, y0 = 22, cx = 0.3 * w, cy = 140, x1 = w + 60, y1 = -50;
    const double px = (1 - q) * (1 - q) * x0 + 2 * (1 - q) * q * cx + q * q * x1;
    const double py = (1 - q) * (1 - q) * y0 + 2 * (1 - q) * q * cy + q * q * y1;
    const double s = 34 + 10 * std::sin(M_PI * p);
    f.width = s;
    f.height = 0.7 * s;
    // With p and q at 0 this gives 0.62 w - 17, the perch's own x, so the bat doesn't jump
    // sideways on letting go.
    f.x = px - s / 2;
    f.y = py - s / 2;
    f.wingPhase = std::sin(11 * M_PI * t);
    f.opacity = p <= 0.9 ? 1.0 : std::max(0.0, (1 - p) / 0.1);  // 1 − (p − 0.9) / 0.1
    return f;
}

std::uint32_t settingsBatColor(bool dark) {
    return dark ? 0xFF4A3D5Cu : 0xFF15111Cu;
}

}  // namespace kestrova::festive
