/*
 * Computes the page's position and where it settles from the arguments alone.
 */
#include "features/home_screen/logic/phone_folders_motion.h"

#include <algorithm>
#include <cmath>

namespace kestrova::home {

double phoneFoldersDragged(double value, double dx, double width) {
    // Written as a negation so that a NaN width is turned away too.
    if (!(width > 0) || !std::isfinite(dx)) {
        return value;
    }
    return std::clamp(value + dx / width, 0.0, 1.0);
}

bool phoneFoldersSettlesOpen(double value, double velocity) {
    if (std::isfinite(velocity) && std::abs(velocity) > kPhoneFoldersFlingSpeed) {
        return velocity > 0;
    }
    return value > kPhoneFoldersSettleAt;
}

double phoneFoldersAnimated(double from, double to, double elapsedMs) {
    const double t = std::clamp(elapsedMs / kPhoneFoldersMs, 0.0, 1.0);
    // Halfway in time (t = 0.5) the page has covered 1 - 0.125 = 0.875 of the way.
    const double eased = 1 - std::pow(1 - t, 3);
    return from + (to - from) * eased;
}

}  // namespace kestrova::home
