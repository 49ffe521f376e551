// The arrival cue of a folder that notes were just moved into: over 760 ms its icon pulses
// (scale), a spectral band sweeps across it diagonally and a glow in the folder colour swells and
// fades. Pure values of the animation time t in 0..1; the icon draws them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "design/color.h"

namespace kestrova::home {

inline constexpr double kArrivalDurationMs = 760;

// The band's position: 0 before t = 0.12, 1 after t = 0.82, ease-in-out sine between.
double arrivalSweep(double t);
// The gradient's shift as a fraction of the icon's size (-0.75 .. 0.75).
double arrivalShift(double t);
// 1 → 1.2 (ease-out cubic, first 22 %), → 0.94 (ease-in-out cubic, next 26 %), → 1 (ease-out
// back, last 52 %).
double arrivalScale(double t);
// The glow's opacity: 0.42 sin(πt) in a dark theme, 0.30 sin(πt) in a light one.
double arrivalGlowOpacity(double t, bool dark);

struct ArrivalGradientStop {
    double offset;
    design::Argb color;
};
// The icon's fill while the band crosses it: the folder colour around four spectrum colours.
std::array<ArrivalGradientStop, 8> arrivalGradient(design::Argb folderColor,
                                                   const std::array<design::Argb, 5>& spectrum);

// When each folder's cue started, so icons rebuilt during the cue keep playing it. A new
// announcement for the same folder restarts it.
class FolderArrivalClock {
  public:
    void play(std::int64_t riverId, std::int64_t nowMicros) { started_[riverId] = nowMicros; }
    // The cue's t for this folder now, or none when it is not playing.
    std::optional<double> progress(std::int64_t riverId, std::int64_t nowMicros);

  private:
    std::map<std::int64_t, std::int64_t> started_;
};

}  // namespace kestrova::home
