/*
 * Turns a progress value into partial strokes, clamped so that progress above 1 draws the finished
 * shape.
 */
#include "features/thought_editor/view/task_check_state.h"

#include <algorithm>

namespace kestrova::thought_editor::view {

std::vector<CheckMarkPoint> taskCheckMarkPath(double d, double w, double h) {
    if (d <= 0) {
        return {};
    }
    const CheckMarkPoint p1{0.26 * w, 0.53 * h};
    const CheckMarkPoint p2{0.43 * w, 0.71 * h};
    const CheckMarkPoint p3{0.76 * w, 0.32 * h};
    auto lerp = [](CheckMarkPoint a, CheckMarkPoint b, double t) {
        return CheckMarkPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    const double first = std::clamp(d / 0.45, 0.0, 1.0);
    std::vector<CheckMarkPoint> path{p1, lerp(p1, p2, first)};
    // The short stroke takes the first 45 percent; at d = 0.725 the long one is half drawn.
    if (d > 0.45) {
        path.push_back(lerp(p2, p3, std::clamp((d - 0.45) / 0.55, 0.0, 1.0)));
    }
    return path;
}

std::pair<double, double> taskCancelCrossFractions(double c) {
    // The strokes overlap: at c = 0.55 the first is complete and the second a quarter drawn.
    return {std::clamp(c / 0.55, 0.0, 1.0), std::clamp((c - 0.4) / 0.6, 0.0, 1.0)};
}

}  // namespace kestrova::thought_editor::view
