/*
 * Wraps an unbounded controller and starts springs on it from wherever the value stands.
 */
#include "design/motion/spring_value.h"

#include <cmath>

namespace kestrova::design {

SpringValue::SpringValue(SpringDescription spring)
    : spring_(spring), controller_(1.0, 0.0, /*bounded=*/false) {}

void SpringValue::jumpTo(double v) {
    controller_.setValue(v);
}

bool SpringValue::animateTo(double target, std::optional<double> velocity) {
    // Retargeting in mid-flight carries the current speed over, so the motion has no jolt; after
    // jumpTo that speed is zero.
    const double v = velocity.value_or(controller_.velocity());
    if (std::fabs(controller_.value() - target) < 0.001 && std::fabs(v) < 0.001) {
        controller_.setValue(target);
        return true;
    }
    controller_.animateWith(SpringSimulation(spring_, controller_.value(), target, v));
    return false;
}

}  // namespace kestrova::design
