/*
 * Decides when the companions appear and where the crossing cat stands at a given moment. Just the
 * key sequence keeps state of its own; batVisitAllowed instead writes its drawn answer into the
 * caller's sessionRoll. crossingFrame derives its timing from crossingTiming, so position and
 * duration agree for the same width.
 */
#include "features/festive/companion_rules.h"

#include <cmath>

namespace kestrova::festive {

namespace {

constexpr std::array<SequenceKey, 10> kSequence{
    SequenceKey::up,    SequenceKey::up,   SequenceKey::down,  SequenceKey::down, SequenceKey::left,
    SequenceKey::right, SequenceKey::left, SequenceKey::right, SequenceKey::b,    SequenceKey::a};

}  // namespace

bool BatKeySequence::feed(SequenceKey key) {
    if (key == kSequence[static_cast<std::size_t>(index_)]) {
        ++index_;
        if (index_ == static_cast<int>(kSequence.size())) {
            index_ = 0;
            return true;
        }
        return false;
    }
    // A stray Up may be the first key of a new attempt.
    index_ = key == SequenceKey::up ? 1 : 0;
    return false;
}

bool figIsEaten(double distanceToBat) {
    return distanceToBat < kFigEatDistance;
}

double treatShelfY(double windowHeight, double bottomInset) {
    return windowHeight - bottomInset - 140;
}

// Disabled beats everything, and a companion skips the draw. These early returns leave sessionRoll
// untouched, so a later call can still draw.
bool batVisitAllowed(const Festive& festive, bool isCompanion, std::optional<bool>& sessionRoll,
                     double roll) {
    if (!festive.enabled) {
        return false;
    }
    if (isCompanion || festive.batCompanion) {
        return true;
    }
    const bool batEvent = festive.visitor() == FestiveVisitor::bat;
    const bool batDay = festive.isActive(kBatDay);
    if (!batEvent && !batDay && festive.batFriend) {
        return false;
    }
    if (!sessionRoll) {
        // With a roll of 0.3 a bat event admits the visit and an ordinary day refuses it; the
        // stored answer then outlives a change of date.
        sessionRoll = batDay || roll < (batEvent ? 0.45 : 0.15);
    }
    return *sessionRoll;
}

CrossingTiming crossingTiming(double windowWidth) {
    CrossingTiming t;
    // For a width of 788 this is 450 / 90 = 5 seconds, and the whole crossing lasts 12400 ms
    // including the 2.4 second pause.
    t.secondsToCentre = (windowWidth / 2 + 56) / 90;
    t.durationMs = std::llround((2 * t.secondsToCentre + 2.4) * 1000);
    return t;
}

CrossingFrame crossingFrame(double seconds, double windowWidth) {
    const double c = crossingTiming(windowWidth).secondsToCentre;
    CrossingFrame f;
    f.walking = seconds < c || seconds > c + 2.4;
    if (seconds < c) {
        f.feetX = 90 * seconds - 28;
    } else if (!f.walking) {
        f.feetX = windowWidth / 2 + 28;
    } else {
        // Walking resumes from the pause position, so the feet don't jump; at width 788 they go
        // from 422 to 872.
        f.feetX = windowWidth / 2 + 28 + 90 * (seconds - c - 2.4);
    }
    f.phase = f.walking ? std::fmod(seconds / 0.6, 1.0) : std::fmod(seconds / 2.4, 1.0);
    f.blink = !f.walking && seconds - c > 0.9 && seconds - c < 1.5;
    if (!f.walking) {
        f.gazeX = -0.3;
        f.gazeY = 0.2;
    }
    return f;
}

bool crossingEligible(const Festive& festive, bool reducedMotion, const FestiveDateTime& today) {
    return festive.enabled && !reducedMotion && isFridayThe13th(today);
}

}  // namespace kestrova::festive
