// The aurora card's wash (three soft clouds and a bright top line) and the sensitive dot's size
// and visibility rules, as pure values.
#pragma once

#include <array>
#include <optional>
#include <set>

#include "design/color.h"
#include "design/density.h"
#include "design/prism/prism_tokens.h"

namespace kestrova::design {

inline constexpr double kAuroraRadius = 18;

struct AuroraCloud {
    double cx, cy;  // centre, in fractions of the card
    double w, h;    // size, in fractions of the card
    Argb first, last;
    double k;      // opacity factor
    double sigma;  // blur
};
const std::array<AuroraCloud, 3>& auroraClouds();

struct AuroraCloudPaint {
    double centreX, centreY, width, height;
    double gradientRadius;
    Gradient stops;  // radial
    double sigma;
};
// The clouds for a card of W × H; none at intensity 0. Intensity is clamped to 0..1.
std::vector<AuroraCloudPaint> auroraWash(double width, double height, double intensity, bool dark);
// The top line's horizontal gradient; none at intensity 0.
std::optional<Gradient> auroraTopLine(double intensity);
// The background box's fill and border.
Argb auroraBoxFill(Argb surfaceContainerHighest, bool dark);
Argb auroraBoxBorder(Argb onSurface);
// Edge-fade masks: opaque until the first stop fraction, transparent at the end.
inline constexpr double kAuroraFadeBottomStart = 0.55;
inline constexpr double kAuroraFadeRightStart = 0.58;

// ---- Sensitive dots --------------------------------------------------------------------------

struct SensitiveDotBox {
    double diameter;
    double boxWidth;
    double boxHeight;
    double dotTop;  // y of the dot inside the box
};
SensitiveDotBox sensitiveDotBox(std::optional<double> size, std::optional<double> lineHeight,
                                AppDensity density);
inline constexpr double kSensitiveDotInset = 6;
inline constexpr const char* kSensitiveDotLabel = "Sensitive";

}  // namespace kestrova::design
