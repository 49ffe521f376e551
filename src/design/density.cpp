/*
 * Chooses between touch and pointer density from the window's size and supplies the matching size
 * table. Both tables are static, so the returned reference stays valid while the program runs.
 */
#include "design/density.h"

#include <algorithm>

namespace kestrova::design {

const DensitySizes& sizesOf(AppDensity density) {
    static const DensitySizes kTouch{44, 22,        44, 10,        {20, 11, 20, 12},
                                     17, 22.0 / 17, 15, 20.0 / 15, 13};
    static const DensitySizes kPointer{28,   16,          28,   6,           {10, 9, 10, 10},
                                       13.5, 18.0 / 13.5, 12.5, 17.0 / 12.5, 11.5};
    return density == AppDensity::touch ? kTouch : kPointer;
}

std::string toString(AppDensity density) {
    return density == AppDensity::touch ? "AppDensity.touch" : "AppDensity.pointer";
}

AppDensity resolveDensity(bool /*isTouch*/, double width, double height) {
    const double shortest = std::min(width, height);
    // The shorter side alone decides: 599 by 1000 is touch, 600 by 1000 is pointer. A zero or
    // negative side also yields pointer.
    return shortest > 0 && shortest < 600 ? AppDensity::touch : AppDensity::pointer;
}

}  // namespace kestrova::design
