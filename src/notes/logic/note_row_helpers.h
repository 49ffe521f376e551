// Small pure rules the note rows and a note's visual rely on: the short duration text of due
// dates, contrast and accent colours for a row's pills, the tint gradient of a note, and the
// damped overshoot of a dragged sheet.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "design/color.h"

namespace kestrova::home {

// "2d 3h", "1d 5m", "45s", "0s": at most two parts, sign ignored.
std::string shortDurationText(std::chrono::microseconds duration);
// "Due now" within a minute, else "Overdue …" or "Due in …".
std::string dueStatusLabel(std::chrono::microseconds untilDue);

// WCAG 2 contrast of two colours: 1.0 and up, symmetric.
double contrastRatio(design::Argb a, design::Argb b);
// The candidate with the highest contrast against `background`; ties keep the earlier one.
design::Argb pickContrastingColor(design::Argb background,
                                  const std::vector<design::Argb>& candidates);
// Darker and a little more saturated, for an accent on a light pill.
design::Argb deepenAccent(design::Argb color);

std::vector<design::Argb> distinctColors(const std::vector<design::Argb>& colors);

// A note's tint: four stops along the row from left to right, strongest at the left, that grow
// with the intensity (0..1). The stops are 0 then ever further right; a weak tint keeps its
// colour near the left edge.
std::array<double, 4> tintGradientStops(double intensity);
// The opacities of the four stops: 0.4, 0.27, 0.14 and 0.03 of the intensity, each capped
// (0.8, and 0.4 for the last) so a strong tint never hides the row under it.
std::array<double, 4> tintGradientOpacities(double intensity);

struct TintGradientStop {
    double offset = 0;  // 0 at the left edge, 1 at the right
    design::Argb color = design::kTransparent;
    bool operator==(const TintGradientStop&) const = default;
};
// The horizontal tint of a note of one colour: `color` at each of the four stops with that
// stop's opacity (the colour's own alpha replaced).
std::array<TintGradientStop, 4> singleColorTintGradient(design::Argb color, double intensity);

// The damped distance of a drag past its bound: ≈0.55 × x for small x, never reaching 260.
double rubberBandOffset(double excess);

}  // namespace kestrova::home
