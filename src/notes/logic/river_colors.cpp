/*
 * Picks folder colours and measures how light a colour is. A folder keeps its stored colour or
 * gets one whose hue is hashed from its row id; the palette draws random hues and rejects those
 * too near the ones already taken. Nothing is kept between calls.
 */
#include "notes/logic/river_colors.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace kestrova::home {

namespace {

// One uniform number in [0, 1) for a row id: splitmix64, fixed here so that every build and
// every view agree.
double unitFromId(std::int64_t id) {
    std::uint64_t z = static_cast<std::uint64_t>(id) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and the hue stays
    // below 360.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

double channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

design::Argb riverDisplayColor(std::int64_t riverId, std::optional<std::int64_t> colorValue) {
    if (colorValue) {
        return static_cast<design::Argb>(static_cast<std::uint32_t>(*colorValue));
    }
    return design::fromHsl({1.0, unitFromId(riverId) * 360.0, 0.6, 0.75});
}

std::array<design::Argb, 5> randomFolderPalette(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> hues;
    std::array<design::Argb, 5> palette{};
    // Ends because four accepted hues rule out at most 4 × 72 = 288 of the 360 degrees, leaving
    // room for a fifth.
    while (hues.size() < palette.size()) {
        const double hue = unit(random) * 360.0;
        const bool tooClose = std::any_of(hues.begin(), hues.end(), [hue](double other) {
            const double d = std::abs(hue - other);
            // Hues lie on a circle: 350 and 10 differ by 340 directly but by 20 across zero, so
            // they are too close.
            return std::min(d, 360.0 - d) < 36.0;
        });
        if (tooClose) {
            continue;
        }
        const double saturation = std::clamp(0.52 + 0.28 * unit(random), 0.0, 1.0);
        const double lightness = 0.58 + 0.16 * unit(random);
        palette[hues.size()] = design::fromHsl({1.0, hue, saturation, lightness});
        hues.push_back(hue);
    }
    return palette;
}

double relativeLuminance(design::Argb color) {
    const double r = channel(design::redOf(color) / 255.0);
    const double g = channel(design::greenOf(color) / 255.0);
    const double b = channel(design::blueOf(color) / 255.0);
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

}  // namespace kestrova::home
