// The prism look's constants (a five-colour spectrum on dark anodised surfaces) and the pure
// arithmetic of the prism controls, so that the widgets only draw.
#pragma once

#include <array>
#include <vector>

#include "design/color.h"
#include "design/color_scheme.h"

namespace kestrova::design {

struct GradientStop {
    double offset;
    Argb color;
    bool operator==(const GradientStop&) const = default;
};
using Gradient = std::vector<GradientStop>;

namespace prism {

inline constexpr std::array<Argb, 5> kSpectrum{0xFF5EA5E8, 0xFFB69BF6, 0xFFFFB4C8, 0xFFFFD28A,
                                               0xFF8CF0C5};
// The closed spectrum (first colour repeated) with its sweep stops.
Gradient closedSpectrum();

}  // namespace prism

// The spectrum for a brightness: the light one keeps each hue and lowers saturation and
// lightness so it reads on a light page.
std::array<Argb, 5> prismSpectrumColors(Brightness brightness);

namespace PrismColors {
inline constexpr Argb hairlineRing = 0x0DFFFFFF;    // white at 5 %
inline constexpr Argb insetHighlight = 0x24FFFFFF;  // white at 14 %
inline constexpr Argb insetShadow = 0x8C000000;     // black at 55 %
}  // namespace PrismColors

namespace PrismGradients {
// Horizontal wash swept across a primed action button.
Gradient buttonSweepWash();
}  // namespace PrismGradients

namespace RurorGlass {
// The spectrum, each colour 45 % of the way to white.
std::array<Argb, 5> spectrum();
}  // namespace RurorGlass

// Where the sweep wash of a primed button stands for a sweep value s (0..1) and fade f.
struct SweepPlacement {
    double shiftWidths;  // horizontal shift in face widths
    double opacity;      // 0..1
};
SweepPlacement prismSweepPlacement(double sweep, double fade);
// Horizontal skew per unit of height (an 18° slant).
inline constexpr double kPrismSweepSkew = -0.32492;

// What the sweep of a prism action button does when its inputs change.
enum class SweepCommand { repeat, stopAtMiddle, stopAtZero };
SweepCommand prismSweepCommand(bool sweeping, bool enabled, bool reducedMotion);

}  // namespace kestrova::design
