// The header search icon's pulse when a search starts: the icon grows to 1.12 times its size for
// 320 ms, each change easing out over 180 ms; a new search restarts it from the size it has.
#pragma once

#include <limits>

namespace kestrova::home {

inline constexpr double kSearchPulseMs = 320;
inline constexpr double kSearchPulseEaseMs = 180;
inline constexpr double kSearchPulseScale = 1.12;

class SearchIconPulse {
  public:
    void start(double nowMs);
    bool on(double nowMs) const { return nowMs < startedAt_ + kSearchPulseMs; }
    double scale(double nowMs) const;
    // Still changing size (a frame is wanted).
    bool animating(double nowMs) const {
        return nowMs < startedAt_ + kSearchPulseMs + kSearchPulseEaseMs;
    }

  private:
    double startedAt_ = -std::numeric_limits<double>::infinity();
    double fromScale_ = 1.0;
};

}  // namespace kestrova::home
