/*
 * Plain arithmetic for the chip: its size and anchor give a position kept within the margins, and
 * its progress gives opacity, offset and scale.
 */
#include "app/frame/copy_feedback_rules.h"

#include <algorithm>

#include "design/motion/easing.h"

namespace kestrova::app {

namespace {
constexpr double kGap = 8;
constexpr double kMargin = 12;
constexpr double kBottomMargin = 18;
constexpr design::CubicCurve kEaseOut{0.0, 0.0, 0.58, 1.0};
}  // namespace

ChipSize copyChipSize(double textWidth, double textHeight) {
    return {textWidth + 39.0, std::max(textHeight + 12.0, 26.0)};
}

ChipRect copyChipDefaultAnchor(double boxLeft, double boxTop, double boxWidth) {
    return {boxLeft, boxTop, boxWidth, 24.0};
}

ChipPosition copyChipPosition(const ChipRect& r, double width, double height, ChipSize chip) {
    double left = 0;
    double top = 0;
    // For an anchor ending at 300 and a chip 80 wide, 300 + 8 + 80 = 388, so the right side is
    // used from a window width of 400.
    if (r.right() + kGap + chip.width <= width - kMargin) {
        left = r.right() + kGap;
        top = r.top + r.height / 2.0 - chip.height / 2.0;
    } else {
        left = r.right() - chip.width;
        top = r.top - chip.height - kGap;
        if (top < kMargin) {
            top = r.bottom() + kGap;
        }
    }
    // The inner max matters in a tiny window: std::clamp needs an upper bound no lower than the
    // lower one.
    left = std::clamp(left, kMargin, std::max(width - chip.width - kMargin, kMargin));
    top = std::clamp(top, kMargin, std::max(height - chip.height - kBottomMargin, kMargin));
    return {left, top};
}

ChipMotion copyChipMotion(double value, bool reducedMotion) {
    const double e = design::curves::easeOutCubic(design::unitProgress(value, 0.0, 0.16));
    const double x = kEaseOut(design::unitProgress(value, 0.84, 1.0));
    ChipMotion m;
    m.opacity = e * (1.0 - x);
    if (!reducedMotion) {
        m.dy = 6.0 * (1.0 - e) - 3.0 * x;
        m.scale = 0.94 + 0.06 * e;
    }
    return m;
}

}  // namespace kestrova::app
