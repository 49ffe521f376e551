/*
 * Tracks one press and turns it into a spring between 0 (released) and 1 (pressed), which is read
 * as a scale or, under reduced motion, as an opacity.
 */
#include "design/motion/pressable.h"

#include <algorithm>
#include <cmath>

namespace kestrova::design {

void Pressable::down(double x, double y) {
    hasDown_ = true;
    downX_ = x;
    downY_ = y;
    setPressed(true);
}

// After a slide past the limit pressed_ is false, so coming back does nothing until the next
// down().
void Pressable::move(double x, double y) {
    if (!hasDown_ || !pressed_) {
        return;
    }
    if (std::hypot(x - downX_, y - downY_) > kCancelDistance) {
        setPressed(false);
    }
}

void Pressable::up() {
    hasDown_ = false;
    setPressed(false);
}

void Pressable::setPressed(bool pressed) {
    if (pressed == pressed_) {
        return;
    }
    pressed_ = pressed;
    const double target = pressed ? 1.0 : 0.0;
    if (reducedMotion_) {
        spring_.jumpTo(target);
    } else {
        spring_.animateTo(target);
    }
}

double Pressable::scale() const {
    if (reducedMotion_) {
        return 1.0;
    }
    // Halfway, a t of 0.5 gives 0.9925; the clamp keeps any spring overshoot out of the drawing.
    const double t = std::clamp(spring_.value(), 0.0, 1.0);
    return 1.0 - t * (1.0 - kPressedScale);
}

double Pressable::opacity() const {
    if (!reducedMotion_) {
        return 1.0;
    }
    const double t = std::clamp(spring_.value(), 0.0, 1.0);
    return 1.0 - t * (1.0 - kReducedMotionOpacity);
}

}  // namespace kestrova::design
