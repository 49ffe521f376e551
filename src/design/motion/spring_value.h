// A scalar that moves on a spring: an unbounded controller starting at 0 plus its description.
#pragma once

#include <optional>

#include "design/motion/app_motion.h"

namespace kestrova::design {

class SpringValue {
  public:
    explicit SpringValue(SpringDescription spring);

    double value() const noexcept { return controller_.value(); }
    bool isAnimating() const noexcept { return controller_.isAnimating(); }
    void jumpTo(double v);
    // Springs from the current value to `target` starting with `velocity` (else the current
    // one). Returns true when it completed at once (already there and at rest).
    bool animateTo(double target, std::optional<double> velocity = std::nullopt);
    bool tick(double dt) { return controller_.tick(dt); }
    AnimationController& controller() noexcept { return controller_; }

  private:
    SpringDescription spring_;
    AnimationController controller_;
};

}  // namespace kestrova::design
