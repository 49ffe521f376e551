// The companions' rules that need no drawing: the key sequence that calls the bat, when a
// visit is allowed, when a let-go fig is eaten, the black cat crossing's timing and frame, and
// the user-is-busy window after a key press.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "features/festive/festive_state.h"

namespace kestrova::festive {

// Up, Up, Down, Down, Left, Right, Left, Right, B, A. It holds only how far it got, never the
// keys themselves.
enum class SequenceKey { up, down, left, right, b, a, other };

class BatKeySequence {
  public:
    // True when this key completes the sequence (which then starts over).
    bool feed(SequenceKey key);
    int position() const { return index_; }

  private:
    int index_ = 0;
};

// The user counts as busy for this long after a key press.
inline constexpr std::int64_t kTypingBusyMs = 6000;

// A fig let go closer than this to the bat's centre is eaten; otherwise it falls again.
inline constexpr double kFigEatDistance = 48;
bool figIsEaten(double distanceToBat);

// The line on which dropped treats land: the window height less the bottom inset or padding,
// less 140.
double treatShelfY(double windowHeight, double bottomInset);

// Whether the bat may visit now. The session's answer is drawn once, from `roll` (uniform in
// [0, 1)), and kept in `sessionRoll` until a new session clears it.
bool batVisitAllowed(const Festive& festive, bool isCompanion, std::optional<bool>& sessionRoll,
                     double roll);

// The black cat crossing: duration and one frame.
struct CrossingTiming {
    double secondsToCentre = 0;
    std::int64_t durationMs = 0;
};
CrossingTiming crossingTiming(double windowWidth);

struct CrossingFrame {
    bool walking = true;
    double feetX = 0;
    double phase = 0;
    bool blink = false;
    double gazeX = 0, gazeY = 0;
};
// The frame `seconds` into a crossing of a window `windowWidth` wide.
CrossingFrame crossingFrame(double seconds, double windowWidth);
// Eligible: enabled, motion allowed, and the date a Friday the 13th.
bool crossingEligible(const Festive& festive, bool reducedMotion, const FestiveDateTime& today);

}  // namespace kestrova::festive
