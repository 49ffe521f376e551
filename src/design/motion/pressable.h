// The shared press feedback of tappable cards and rows: the content shrinks a little while
// pressed and springs back, or dims instead under reduced motion. This is its state and
// arithmetic; the widget feeds it pointer events and frame times.
#pragma once

#include "design/motion/spring_value.h"

namespace kestrova::design {

class Pressable {
  public:
    static constexpr double kPressedScale = 0.985;
    static constexpr double kReducedMotionOpacity = 0.72;
    static constexpr double kCancelDistance = 10;

    bool pressed() const noexcept { return pressed_; }
    void setReducedMotion(bool reduced) noexcept { reducedMotion_ = reduced; }

    void down(double x, double y);
    // Moving further than the cancel distance releases the press for good.
    void move(double x, double y);
    void up();
    void cancel() { up(); }

    bool tick(double dt) { return spring_.tick(dt); }
    bool isAnimating() const noexcept { return spring_.isAnimating(); }
    double springValue() const noexcept { return spring_.value(); }

    // What to draw: the child scaled about its centre and at an opacity.
    double scale() const;
    double opacity() const;

  private:
    void setPressed(bool pressed);

    SpringValue spring_{AppSprings::snappy()};
    bool pressed_ = false;
    bool hasDown_ = false;
    double downX_ = 0, downY_ = 0;
    bool reducedMotion_ = false;
};

}  // namespace kestrova::design
