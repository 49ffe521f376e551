/*
 * Works out the bat's eye colour from an optional custom colour.
 */
#include "features/festive/figure_geometry.h"

#include <cmath>

namespace kestrova::festive {

std::uint32_t batEyeColor(std::optional<std::uint32_t> customColor) {
    if (!customColor) {
        return 0xFFFFC46B;
    }
    // Moves one channel 35% of the way to 255: 100 becomes 154, and 255 stays put. Alpha is kept
    // as given.
    const auto towardWhite = [](std::uint32_t c, int shift) {
        const double v = static_cast<double>((c >> shift) & 0xFF);
        return static_cast<std::uint32_t>(std::lround(v + (255 - v) * 0.35)) << shift;
    };
    return (*customColor & 0xFF000000) | towardWhite(*customColor, 16) |
           towardWhite(*customColor, 8) | towardWhite(*customColor, 0);
}

}  // namespace kestrova::festive
