/*
 * Turns the time t of the folder cue into the numbers an icon needs to draw it. The clock supplies
 * t from a stored start time, and the free functions map that t to sweep, shift, scale and glow
 * without keeping any state.
 */
#include "features/home_screen/logic/folder_arrival_motion.h"

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"

namespace kestrova::home {

namespace {

// Curves the shared set lacks.
constexpr design::CubicCurve kEaseInOutSine{0.445, 0.05, 0.55, 0.95};
// The third control value lies above 1, so the curve overshoots its end before settling.
constexpr design::CubicCurve kEaseOutBack{0.175, 0.885, 0.32, 1.275};

}  // namespace

double arrivalSweep(double t) {
    return kEaseInOutSine(design::unitProgress(t, 0.12, 0.82));
}

double arrivalShift(double t) {
    return arrivalSweep(t) * 1.5 - 0.75;
}

double arrivalScale(double t) {
    // The pieces meet at 1.2 and 0.94, so the scale does not jump; the last one rises slightly
    // past 1 before it lands there.
    t = std::clamp(t, 0.0, 1.0);
    if (t <= 0.22) {
        return 1.0 + 0.2 * design::curves::easeOutCubic(t / 0.22);
    }
    if (t <= 0.48) {
        return 1.2 - 0.26 * design::curves::easeInOutCubic((t - 0.22) / 0.26);
    }
    return 0.94 + 0.06 * kEaseOutBack((t - 0.48) / 0.52);
}

double arrivalGlowOpacity(double t, bool dark) {
    return (dark ? 0.42 : 0.30) * std::sin(M_PI * std::clamp(t, 0.0, 1.0));
}

std::array<ArrivalGradientStop, 8> arrivalGradient(design::Argb folderColor,
                                                   const std::array<design::Argb, 5>& spectrum) {
    return {{{0.0, folderColor},
             {0.24, folderColor},
             {0.36, spectrum[0]},
             {0.46, spectrum[1]},
             {0.56, spectrum[2]},
             {0.66, spectrum[3]},
             {0.76, folderColor},
             {1.0, folderColor}}};
}

std::optional<double> FolderArrivalClock::progress(std::int64_t riverId, std::int64_t nowMicros) {
    const auto it = started_.find(riverId);
    if (it == started_.end()) {
        return std::nullopt;
    }
    const double t = static_cast<double>(nowMicros - it->second) / (kArrivalDurationMs * 1000.0);
    // A finished cue is forgotten on the first query after its end, as is one whose start lies
    // after nowMicros.
    if (t >= 1.0 || t < 0.0) {
        started_.erase(it);
        return std::nullopt;
    }
    return t;
}

}  // namespace kestrova::home
