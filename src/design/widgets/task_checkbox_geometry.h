// The pure rules of the task checkbox's drawing: mark geometry and stroke width, fill, glow,
// halo, sweep band and pulse rings, and the readable default colour of the mark.
#pragma once

#include <optional>
#include <vector>

#include "design/color.h"

namespace kestrova::design {

struct CheckPoint {
    double x = 0;
    double y = 0;
};

// max(0.11 x size, 2).
double checkMarkStrokeWidth(double size);
// The drawn part of the mark for progress c in a w x h box: empty at c <= 0; the short leg takes
// the first 45 % of the progress, the long leg the rest.
std::vector<CheckPoint> checkMarkPath(double progress, double width, double height);
// Opacity of the mark and of its glow.
double checkMarkOpacity(double progress);
double checkMarkGlowOpacity(double progress);

// Border colour for check progress c.
design::Argb checkboxBorderColor(design::Argb unchecked, design::Argb checked, double progress);
design::Argb defaultUncheckedBorder(design::Argb color);
design::Argb defaultCheckedBorder(design::Argb color);

struct CheckboxFill {
    design::Argb from = 0;  // top-left
    design::Argb to = 0;    // bottom-right
};
CheckboxFill checkboxFill(design::Argb color, double progress);

struct CheckboxGlow {
    double opacity = 0;  // 0: no glow
    double blur = 0;
    double spread = 0;
};
CheckboxGlow checkboxGlow(double checkProgress, double pulseProgress);

// Relative luminance (sRGB, 0..1) and the darkness test of the hover halo.
double relativeLuminance(design::Argb color);
bool colorCountsAsDark(design::Argb color);
design::Argb checkboxHaloColor(design::Argb color);

// The candidate (at full opacity) with the highest contrast against `background`; ties keep the
// earlier one. `candidates` must not be empty.
design::Argb mostReadableOf(design::Argb background, const std::vector<design::Argb>& candidates);

struct SweepBand {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};
// The band for sweep progress t, or nothing outside (0, 1).
std::optional<SweepBand> checkboxSweepBand(double t, double width, double height);

struct PulseRing {
    double grow = 0;  // on every side
    double radius = 0;
    double strokeWidth = 0;
    double opacity = 0;  // multiplies the accent's opacity
};
struct PulseRings {
    PulseRing inner;
    PulseRing outer;
};
std::optional<PulseRings> checkboxPulseRings(double t, double cornerRadius);

// The ease-out cubic curve every controller of the box is read through.
double checkboxEase(double t);

}  // namespace kestrova::design
