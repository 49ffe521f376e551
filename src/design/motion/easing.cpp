/*
 * Evaluates easing curves by finding the Bézier parameter whose x equals the time and returning y
 * there, and offers a clamped progress helper.
 */
#include "design/motion/easing.h"

#include <algorithm>
#include <cmath>

namespace kestrova::design {

namespace {

// One axis of a cubic whose end points are fixed at 0 and 1.
double bezier(double a, double b, double m) {
    return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
}

}  // namespace

double CubicCurve::operator()(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0.0 || t == 1.0) {
        return t;
    }
    // Bisection on x: monotonic for every curve here, and exact enough for drawing.
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        const double x = bezier(x1_, x2_, mid);
        if (std::fabs(t - x) < 1e-7) {
            return bezier(y1_, y2_, mid);
        }
        (x < t ? lo : hi) = mid;
    }
    return bezier(y1_, y2_, (lo + hi) / 2);
}

double unitProgress(double value, double start, double end) {
    // Avoids dividing by zero; an empty span acts as a step that is already 1 at its start.
    if (end == start) {
        return value >= end ? 1.0 : 0.0;
    }
    return std::clamp((value - start) / (end - start), 0.0, 1.0);
}

}  // namespace kestrova::design
