// The tap reaction of the recap metric elements: 280 ms in which the element dips, overshoots
// and settles, turning slightly one way and back, all through one ease-out curve.
#pragma once

#include <chrono>

namespace kestrova::recaps {

inline constexpr std::chrono::milliseconds kRecapTapReactionDuration{280};

struct RecapTapPose {
    double scale = 1;
    double rotation = 0;  // radians
};

// The pose `t` (0..1, clamped) of the way through the reaction.
RecapTapPose recapTapPoseAt(double t);

}  // namespace kestrova::recaps
