/*
 * Tracks whether a pull has reached the arming distance and derives the indicator's look from it.
 */
#include "features/home_screen/logic/pull_to_search.h"

#include <algorithm>

namespace kestrova::home {

bool PullToSearch::drag(double pull) {
    pull_ = std::max(pull, 0.0);
    const bool armedNow = pull_ >= kPullArmDistance;
    // True just on the crossing, not on later moves; pulling back below the distance and past it
    // again reports it again.
    const bool arming = armedNow && !armed_;
    armed_ = armedNow;
    return arming;
}

bool PullToSearch::release() {
    pull_ = 0;
    if (!armed_) {
        return false;
    }
    armed_ = false;
    return true;
}

PullIndicator pullIndicator(double pull) {
    PullIndicator i;
    if (pull <= 0) {
        return i;
    }
    i.shown = true;
    i.progress = std::clamp(pull / kPullArmDistance, 0.0, 1.0);
    // Fully opaque after a third of the distance.
    i.opacity = std::clamp(3 * i.progress, 0.0, 1.0);
    i.offsetY = std::max((pull - kPullIndicatorSize) / 2, 0.0);
    i.scale = i.progress >= 1 ? 1.1 : 1.0;
    return i;
}

}  // namespace kestrova::home
