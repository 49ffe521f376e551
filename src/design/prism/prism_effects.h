// Pure geometry and timing of the prism effects: the text-settle gradient, the absorb and
// dispersion beam and burst, the flame outline and the refract line's palette, gradients and
// facet glyph. Widgets draw what these return.
#pragma once

#include <array>
#include <optional>

#include "design/color_scheme.h"
#include "design/prism/prism_tokens.h"

namespace kestrova::design {

// ---- Text settle -------------------------------------------------------------------------

inline constexpr double kSettleDurationMs = 1400;

struct SettleBand {
    double band;   // band width in pixels
    int segments;  // the gradient has segments + 1 samples
};
SettleBand settleBand(double width);

// The horizontal gradient (left to right edge) of one settle frame for a text `width` wide.
Gradient settleGradient(double width, double elapsedMs, Brightness brightness, bool forGlow);

// ---- Absorb and dispersion -----------------------------------------------------------------

struct AbsorbFrame {
    bool visible = false;
    double fadeIn = 0, fadeOut = 0, convergence = 0, halfLength = 0;
    double beamAlpha = 0;  // f × (1 − o)
    double burst = 0;      // s; no burst when <= 0
};
AbsorbFrame absorbFrame(double progress, double width, double height);

// ---- Flame ---------------------------------------------------------------------------------

struct Point {
    double x = 0, y = 0;
};
struct FlameOutline {
    Point tip;                      // T'
    Point base;                     // B'
    std::array<Point, 4> controls;  // two cubic curves: tip→base, base→tip
};
FlameOutline flameOutline(double phase, double width, double height, double scale);

// ---- Refract line --------------------------------------------------------------------------

enum class PrismRefractPalette { prism, ember };

struct RefractPaletteColors {
    std::array<Argb, 6> darkColors;
    std::array<Argb, 6> lightColors;
    Argb glow;
    std::array<Argb, 2> sparks;
    Argb sheen;
};
const RefractPaletteColors& refractColors(PrismRefractPalette palette);

inline constexpr double kRefractPeriodMs = 3600;
inline constexpr double kRefractRestingValue = 0.7;
inline constexpr double kRefractBand = 132;

struct LinearGradientSpec {
    Point start, end;
    Gradient stops;
};
// Spectral fill over the text's bounds at loop value t.
LinearGradientSpec refractTextGradient(PrismRefractPalette palette, bool dark, double left,
                                       double top, double bottom, double t);
// The sheen, present only while t <= 0.48.
std::optional<LinearGradientSpec> refractSheen(PrismRefractPalette palette, bool dark, double left,
                                               double top, double width, double bottom, double t);

struct FacetGeometry {
    double pulse;   // p
    double radius;  // R
    double angle;   // a
    std::array<Point, 8> star;
    double glowRadius, glowOpacity;
    double coreRadius, coreOpacity;
    std::array<Point, 2> sparks;
};
FacetGeometry facetGeometry(double t, double side, Point centre, bool dark);

}  // namespace kestrova::design
