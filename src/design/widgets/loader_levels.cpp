/*
 * Turns the cycle's value into one level from 0 to 1 for each stroke, and a level into an opacity
 * and a vertical scale. The functions keep no state between frames; only the outlines are stored.
 */
#include "design/widgets/loader_levels.h"

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"

namespace kestrova::design {
namespace {

// A slow start and a slow end: the wave lingers at its dim and bright ends.
constexpr design::CubicCurve kWaveCurve{0.65, 0.0, 0.35, 1.0};

}  // namespace

const std::array<std::vector<LoaderPoint>, 3>& loaderStrokes() {
    static const std::array<std::vector<LoaderPoint>, 3> strokes = {
        std::vector<LoaderPoint>{{8, 7}, {17, 7}, {17, 41}, {8, 41}},
        std::vector<LoaderPoint>{{17, 7}, {24, 7}, {40, 41}, {31, 41}},
        std::vector<LoaderPoint>{{31, 7}, {40, 7}, {40, 24}},
    };
    return strokes;
}

double loaderStrokePhase(double v, int stroke) {
    // Each stroke runs a ninth of a cycle ahead of the one before: v = 0.95 gives stroke 1 about
    // 0.061. fmod keeps the sign of a negative v, hence the shift below.
    const double t = std::fmod(v + stroke / 9.0, 1.0);
    return t < 0 ? t + 1.0 : t;
}

double loaderCycleLevel(double phase) {
    if (phase < 0.4) {
        return kWaveCurve(phase / 0.4);
    }
    if (phase < 0.8) {
        return 1.0 - kWaveCurve((phase - 0.4) / 0.4);
    }
    return 0.0;
}

std::array<double, 3> loaderLevels(double v, bool reducedMotion,
                                   std::optional<double> startFullBlend) {
    std::array<double, 3> levels{};
    for (int i = 0; i < 3; ++i) {
        if (reducedMotion) {
            levels[i] = 1.0;
            continue;
        }
        double level = loaderCycleLevel(loaderStrokePhase(v, i));
        if (startFullBlend) {
            const double k = std::clamp(*startFullBlend, 0.0, 1.0);
            // k fades from full strength to the wave: level 0.2 at k = 0.5 gives 1 - 0.8 * 0.5 =
            // 0.6.
            level = 1.0 + (level - 1.0) * k;
        }
        levels[i] = level;
    }
    return levels;
}

double loaderStrokeOpacity(double colorOpacity, double level) {
    return colorOpacity * (0.28 + 0.72 * level);
}

double loaderStrokeScaleY(double level) {
    return 0.94 + 0.06 * level;
}

}  // namespace kestrova::design
