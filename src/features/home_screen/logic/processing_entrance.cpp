/*
 * Maps an entrance value to the pane's opacity, scale and shift.
 */
#include "features/home_screen/logic/processing_entrance.h"

#include <algorithm>
#include <cmath>

namespace kestrova::home {

ProcessingEntranceFrame processingEntranceFrame(double t, bool asSheet, bool reducedMotion) {
    const double v = std::clamp(t, 0.0, 1.0);
    if (reducedMotion) {
        return {v, 1, 0};
    }
    const double b = 1 - std::pow(1 - v, 3);
    // At v = 0.5, b is 0.875: opacity 0.9625 and a sheet shift of 3.5 px.
    return {std::clamp(0.7 + 0.3 * b, 0.0, 1.0), 0.975 + 0.025 * b, (asSheet ? 28 : 34) * (1 - b)};
}

}  // namespace kestrova::home
