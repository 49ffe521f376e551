/*
 * Computes each layer of the animation from t alone, giving each its own stretch of the timeline,
 * so frames can be asked for in whatever order.
 */
#include "features/home_screen/logic/project_done_check.h"

#include <algorithm>

#include "design/motion/easing.h"

namespace kestrova::home {

namespace {

constexpr design::CubicCurve kEaseOut{0.0, 0.0, 0.58, 1.0};
constexpr design::CubicCurve kEaseOutBack{0.175, 0.885, 0.32, 1.275};

template <typename Curve>
double interval(const Curve& curve, double t, double a, double b) {
    return curve(design::unitProgress(t, a, b));
}

}  // namespace

ProjectDoneCheckFrame projectDoneCheckFrame(double t, bool reducedMotion) {
    ProjectDoneCheckFrame f;
    f.pop = reducedMotion ? interval(kEaseOut, t, 0, 0.15) : interval(kEaseOutBack, t, 0, 0.2);
    // Reduced motion shows the finished check at once, without ring or scaling; fades and wash
    // still run.
    f.check = reducedMotion ? 1.0 : interval(design::curves::easeInOut, t, 0.1, 0.34);
    f.ring = reducedMotion ? 0.0 : interval(design::curves::easeOutCubic, t, 0.16, 0.66);
    f.fade = interval(design::curves::easeInCubic, t, 0.72, 1);
    const double washIn = interval(kEaseOut, t, 0, 0.14);
    const double washOut = interval(design::curves::easeInOut, t, 0.3, 1);
    // The rise and fall are multiplied, which caps the wash at 0.07.
    f.washOpacity = washIn * (1 - washOut) * 0.07;
    // Clamped because the pop may overshoot; discScale keeps the overshoot, so a pop of 1.1 gives
    // 1.04.
    f.fillStrength = std::clamp(f.pop, 0.0, 1.0);
    f.discScale = reducedMotion ? 1.0 : 0.4 * f.pop + 0.6;
    f.discOpacity = std::clamp(1 - f.fade, 0.0, 1.0);
    return f;
}

}  // namespace kestrova::home
