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

// The damped distance of a drag past its bound: ≈0.55 × x for small x, never reaching 260.
double rubberBandOffset(double excess);

}  // namespace kestrova::home
