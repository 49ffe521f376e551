// The busy indicator's mark and the maths of its wave: three strokes in a 48 x 48 design box,
// each brightening and stretching in turn over an 1800 ms cycle.
#pragma once

#include <array>
#include <optional>
#include <vector>

namespace kestrova::design {

struct LoaderPoint {
    double x = 0;
    double y = 0;
};

inline constexpr double kLoaderDesignBox = 48;
inline constexpr double kLoaderPeriodSeconds = 1.8;
inline constexpr double kLoaderStartFullSeconds = 0.24;

// The three closed outlines (rectangle, quadrilateral, triangle), built once per process.
const std::array<std::vector<LoaderPoint>, 3>& loaderStrokes();

// (v + i / 9) modulo 1.
double loaderStrokePhase(double v, int stroke);
// Rise over the first 40 % of the phase, fall over the next 40 %, rest at 0 after.
double loaderCycleLevel(double phase);

// The three levels of one frame. `startFullBlend` is the fraction of the first 240 ms of the
// current run that has passed (0..1) when the loader starts full; absent otherwise.
std::array<double, 3> loaderLevels(double v, bool reducedMotion,
                                   std::optional<double> startFullBlend = std::nullopt);

// Opacity of a stroke: the colour's own opacity scaled between 28 % and 100 %.
double loaderStrokeOpacity(double colorOpacity, double level);
// Vertical scale of a stroke about the design box's middle line: 94 % to 100 %.
double loaderStrokeScaleY(double level);

}  // namespace kestrova::design
