/*
 * Computes the button's glow, stars and sheen from the cycle position alone, with no stored state.
 */
#include "features/home_screen/logic/glass_button_cycle.h"

#include <cmath>

namespace kestrova::home {

double glassBreath(double v) {
    return 0.5 - 0.5 * std::cos(2 * M_PI * v);
}

double glassGlowGrowth(double v) {
    return 2 + 2 * glassBreath(v);
}

double starIntensity(double v, double peakPhase) {
    double d = v - peakPhase;
    // Takes the shorter way round the cycle: at v = 0.95 with a peak at 0.05, 0.9 becomes -0.1,
    // still before the peak.
    if (d < -0.5) {
        d += 1;
    } else if (d > 0.5) {
        d -= 1;
    }
    const double sigma = d < 0 ? 0.08 : 0.18;
    return 0.12 + 0.88 * std::exp(-(d * d) / (2 * sigma * sigma));
}

double sheenProgress(double v) {
    if (v >= 0.42) {
        return -1;
    }
    // Ease-in-out sine of the band's share of the cycle.
    const double t = v / 0.42;
    return -(std::cos(M_PI * t) - 1) / 2;
}

}  // namespace kestrova::home
