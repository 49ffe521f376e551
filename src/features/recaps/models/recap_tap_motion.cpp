/*
 * Maps progress through the tap reaction to a scale and rotation by easing the time once, then
 * interpolating linearly inside the segment that the eased value falls in.
 */
#include "features/recaps/models/recap_tap_motion.h"

#include <algorithm>

#include "design/motion/easing.h"

namespace kestrova::recaps {

namespace {

// The ease-out the reaction runs through (the common 0, 0, 0.58, 1 Bézier).
constexpr design::CubicCurve kEaseOut{0.0, 0.0, 0.58, 1.0};

struct Segment {
    double weight;
    RecapTapPose from, to;
};
// Weights are percentages of the eased progress, not of the time, and add up to 100. Each segment
// starts at the pose where the one before ends, or the element would jump.
constexpr Segment kSegments[] = {{24, {1.0, 0.0}, {0.94, -0.018}},
                                 {36, {0.94, -0.018}, {1.05, 0.015}},
                                 {40, {1.05, 0.015}, {1.0, 0.0}}};

}  // namespace

RecapTapPose recapTapPoseAt(double t) {
    const double eased = kEaseOut(std::clamp(t, 0.0, 1.0));
    double start = 0;
    for (const Segment& segment : kSegments) {
        const double end = start + segment.weight / 100.0;
        // The last segment takes whatever is left, even if rounding puts the summed end just below
        // 1; its index must follow the table's length. An eased 0.42 lies halfway through the
        // second segment and gives scale 0.995.
        if (eased <= end || &segment == &kSegments[2]) {
            const double u = std::clamp((eased - start) / (end - start), 0.0, 1.0);
            return {segment.from.scale + (segment.to.scale - segment.from.scale) * u,
                    segment.from.rotation + (segment.to.rotation - segment.from.rotation) * u};
        }
        start = end;
    }
    return {};
}

}  // namespace kestrova::recaps
