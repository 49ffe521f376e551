/*
 * Moves a single value over time by timed runs, loops or damped springs. A spring is given as
 * damping ratio and response, becomes mass, stiffness and damping, and is solved once in the
 * SpringSimulation constructor; x and dx then evaluate that solution at a given time.
 * AnimationController keeps a copy of the simulation and samples it in tick, which the owner must
 * call with the elapsed seconds, since nothing advances by itself. Finishing or stopping returns
 * the controller to idle.
 */
#include "design/motion/app_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrova::design {

// The response must not be zero, as it divides. For sheet(), 0.8 and 0.30 s give an omega of about
// 20.9, stiffness 439 and damping 33.5.
SpringDescription AppSprings::spring(double dampingRatio, double responseSeconds) {
    const double omega = 2 * std::numbers::pi / responseSeconds;
    return {1.0, omega * omega, 2 * dampingRatio * omega};
}

const SpringDescription& AppSprings::snappy() {
    static const SpringDescription s = spring(1.0, 0.26);
    return s;
}

const SpringDescription& AppSprings::sheet() {
    static const SpringDescription s = spring(0.8, 0.30);
    return s;
}

SpringSimulation::SpringSimulation(const SpringDescription& s, double start, double end,
                                   double velocity)
    : end_(end) {
    const double distance = start - end;
    // The sign picks the form of the solution. It is zero for snappy() and about -632 for sheet(),
    // which therefore overshoots its end when started from rest.
    const double cmk = s.damping * s.damping - 4 * s.mass * s.stiffness;
    if (std::fabs(cmk) < 1e-9) {
        kind_ = Kind::critical;
        r1_ = -s.damping / (2 * s.mass);
        c1_ = distance;
        // Chosen with c1_ so that x(0) is start and dx(0) is velocity; the other two branches meet
        // the same conditions.
        c2_ = velocity - r1_ * distance;
    } else if (cmk > 0) {
        kind_ = Kind::over;
        r1_ = (-s.damping - std::sqrt(cmk)) / (2 * s.mass);
        r2_ = (-s.damping + std::sqrt(cmk)) / (2 * s.mass);
        c2_ = (velocity - r1_ * distance) / (r2_ - r1_);
        c1_ = distance - c2_;
    } else {
        kind_ = Kind::under;
        w_ = std::sqrt(4 * s.mass * s.stiffness - s.damping * s.damping) / (2 * s.mass);
        r1_ = -s.damping / (2 * s.mass);
        c1_ = distance;
        c2_ = (velocity - r1_ * distance) / w_;
    }
}

double SpringSimulation::x(double t) const {
    switch (kind_) {
        case Kind::critical:
            return end_ + (c1_ + c2_ * t) * std::exp(r1_ * t);
        case Kind::over:
            return end_ + c1_ * std::exp(r1_ * t) + c2_ * std::exp(r2_ * t);
        case Kind::under:
            return end_ + std::exp(r1_ * t) * (c1_ * std::cos(w_ * t) + c2_ * std::sin(w_ * t));
    }
    return end_;
}

double SpringSimulation::dx(double t) const {
    switch (kind_) {
        case Kind::critical: {
            const double power = std::exp(r1_ * t);
            return r1_ * (c1_ + c2_ * t) * power + c2_ * power;
        }
        case Kind::over:
            return c1_ * r1_ * std::exp(r1_ * t) + c2_ * r2_ * std::exp(r2_ * t);
        case Kind::under: {
            const double power = std::exp(r1_ * t);
            const double cosine = std::cos(w_ * t);
            const double sine = std::sin(w_ * t);
            return power * (c2_ * w_ * cosine - c1_ * w_ * sine) +
                   r1_ * power * (c2_ * sine + c1_ * cosine);
        }
    }
    return 0;
}

// Both tests are needed: an underdamped spring passes through its end at speed.
bool SpringSimulation::isDone(double t) const {
    return std::fabs(x(t) - end_) < kTolerance && std::fabs(dx(t)) < kTolerance;
}

AnimationController::AnimationController(double durationSeconds, double value, bool bounded)
    : duration_(durationSeconds), value_(value), bounded_(bounded) {}

// Stopping first drops any run without calling onComplete. Only a bounded controller clamps.
void AnimationController::setValue(double v) {
    stop();
    value_ = bounded_ ? std::clamp(v, 0.0, 1.0) : v;
}

void AnimationController::stop() {
    mode_ = Mode::idle;
    velocity_ = 0;
    spring_.reset();
}

void AnimationController::forward(std::optional<double> from) {
    if (from) {
        value_ = *from;
    }
    mode_ = Mode::forward;
}

void AnimationController::reverse(std::optional<double> from) {
    if (from) {
        value_ = *from;
    }
    mode_ = Mode::reverse;
}

void AnimationController::repeat(bool reverse) {
    mode_ = reverse ? Mode::repeatReverse : Mode::repeat;
    goingBack_ = false;
}

void AnimationController::animateWith(const SpringSimulation& simulation) {
    spring_ = simulation;
    springTime_ = 0;
    mode_ = Mode::spring;
}

bool AnimationController::tick(double dt) {
    const double before = value_;
    // Duration covers the full 0 to 1 range, so a run from 0.5 takes half of it. With 0.2 s, a
    // 0.016 s frame adds 0.08; with a duration of zero, a forward or reverse run ends in one tick.
    const double step = duration_ > 0 ? dt / duration_ : 1.0;
    bool completed = false;
    switch (mode_) {
        case Mode::idle:
            return false;
        case Mode::forward:
            value_ = std::min(1.0, value_ + step);
            completed = value_ >= 1.0;
            break;
        case Mode::reverse:
            value_ = std::max(0.0, value_ - step);
            completed = value_ <= 0.0;
            break;
        case Mode::repeat:
            value_ = std::fmod(value_ + step, 1.0);
            break;
        case Mode::repeatReverse: {
            double v = value_ + (goingBack_ ? -step : step);
            // Reflects the excess and flips direction: 1.03 becomes 0.97, going down. The loop
            // covers steps long enough to bounce more than once.
            while (v > 1.0 || v < 0.0) {
                v = v > 1.0 ? 2.0 - v : -v;
                goingBack_ = !goingBack_;
            }
            value_ = v;
            break;
        }
        case Mode::spring:
            springTime_ += dt;
            value_ = spring_->x(springTime_);
            velocity_ = spring_->dx(springTime_);
            if (spring_->isDone(springTime_)) {
                value_ = spring_->end();
                completed = true;
            }
            break;
    }
    if (completed) {
        // State is cleared before the callback, so onComplete can start a new run that survives.
        mode_ = Mode::idle;
        velocity_ = 0;
        spring_.reset();
        if (onComplete) {
            onComplete();
        }
    }
    // Compares values only: forward() at 1.0 completes yet returns false if the callback leaves
    // the value alone.
    return value_ != before;
}

void AppMotion::breathe(AnimationController& controller, bool reducedMotion, double restingValue,
                        bool reverse) {
    if (reducedMotion) {
        controller.setValue(restingValue);
        return;
    }
    // repeat() resets the swing direction, so calling it on a running loop would turn a returning
    // swing around.
    if (!controller.isAnimating()) {
        controller.repeat(reverse);
    }
}

}  // namespace kestrova::design
