// Small motion helpers the bat host's drawing shares with its input handling.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

#include "features/festive/widgets/festive_bat_host.h"

namespace kestrova::festive::motion {

// Four parabolas, where 1 means landed. The curve touches 1 at t = 0.364, 0.727, 0.909 and 1, and
// between them falls back to 0.75, 0.9375 and 0.984.
inline double bounceOut(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1 / d) {
        return n * t * t;
    }
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

// Overshoots to about 1.1 near t = 0.58 before settling at 1, so callers must cope with values
// above 1.
inline double easeOutBack(double t) {
    constexpr double c1 = 1.70158, c3 = c1 + 1;
    return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2);
}

inline std::pair<double, double> bezier(double x0, double y0, double cx, double cy, double x1,
                                        double y1, double t) {
    const double u = 1 - t;
    return {u * u * x0 + 2 * u * t * cx + t * t * x1, u * u * y0 + 2 * u * t * cy + t * t * y1};
}

// Grows a figure to at least 44 px each way, with a margin of 8 px or more: 18 by 25 becomes 44 by
// 44.
inline BatHostRect touchArea(double x, double y, double w, double h) {
    const double dx = std::max(8.0, (44 - w) / 2);
    const double dy = std::max(8.0, (44 - h) / 2);
    return {x - dx, y - dy, w + 2 * dx, h + 2 * dy};
}

}  // namespace kestrova::festive::motion
