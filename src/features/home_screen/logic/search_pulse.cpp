/*
 * Computes the icon's scale from the time since the last start, easing up while the pulse is on
 * and back to 1 afterwards.
 */
#include "features/home_screen/logic/search_pulse.h"

#include "design/motion/easing.h"

namespace kestrova::home {

void SearchIconPulse::start(double nowMs) {
    // Read before startedAt_ changes, since scale() still needs the old start time.
    fromScale_ = scale(nowMs);
    startedAt_ = nowMs;
}

double SearchIconPulse::scale(double nowMs) const {
    const auto eased = [](double from, double to, double elapsed) {
        const double t = design::curves::easeOutCubic(elapsed / kSearchPulseEaseMs);
        return from + (to - from) * t;
    };
    if (nowMs < startedAt_) {
        return 1.0;
    }
    if (on(nowMs)) {
        return eased(fromScale_, kSearchPulseScale, nowMs - startedAt_);
    }
    return eased(kSearchPulseScale, 1.0, nowMs - startedAt_ - kSearchPulseMs);
}

}  // namespace kestrova::home
