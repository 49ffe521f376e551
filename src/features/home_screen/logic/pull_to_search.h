// Pull to search: pulling the note list down past its top (a touchpad or touch scroll while the
// list is at its top) grows a ring around a search icon; past 96 px it arms, and letting go while
// armed opens the search, once per pull. Pure rules; the list feeds the pull and draws the ring.
#pragma once

namespace kestrova::home {

inline constexpr double kPullArmDistance = 96;
inline constexpr double kPullIndicatorSize = 36;

class PullToSearch {
  public:
    // The pull moved to `pull` px during the user's drag. Gives true when this arms it (the
    // moment for a tick of feedback).
    bool drag(double pull);
    // The user let go (or the list springs back on its own). Gives true when the search opens.
    bool release();
    double pull() const { return pull_; }
    bool armed() const { return armed_; }

  private:
    double pull_ = 0;
    bool armed_ = false;
};

struct PullIndicator {
    double progress = 0;  // 0..1 of the arming distance
    double opacity = 0;
    double offsetY = 0;  // down from the top offset, centred in the gap the pull opens
    double scale = 1;    // 1.1 once armed (the pop)
    bool shown = false;
};
PullIndicator pullIndicator(double pull);

}  // namespace kestrova::home
