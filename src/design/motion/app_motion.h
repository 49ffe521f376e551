// Shared motion rules: springs described by damping ratio and response, the damped-spring
// simulation, a small animation controller driven by frame times, and the ambient loop that
// honours reduced motion.
#pragma once

#include <functional>
#include <optional>

namespace kestrova::design {

struct SpringDescription {
    double mass = 1;
    double stiffness = 0;
    double damping = 0;
};

namespace AppSprings {
// Mass 1, stiffness (2π / response)², damping 2 × ratio × (2π / response).
SpringDescription spring(double dampingRatio, double responseSeconds);
const SpringDescription& snappy();  // 1.0, 0.26 s
const SpringDescription& sheet();   // 0.8, 0.30 s
}  // namespace AppSprings

// Closed-form damped spring from `start` towards `end` with an initial velocity.
class SpringSimulation {
  public:
    static constexpr double kTolerance = 1e-3;
    SpringSimulation(const SpringDescription& spring, double start, double end, double velocity);
    double x(double seconds) const;
    double dx(double seconds) const;
    bool isDone(double seconds) const;
    double end() const noexcept { return end_; }

  private:
    double end_;
    double r1_ = 0, r2_ = 0, c1_ = 0, c2_ = 0, w_ = 0;
    enum class Kind { critical, over, under } kind_;
};

// A value driven over time: one run forward or backward over its duration, a repeating loop
// (forward, or back and forth), or a spring. Time comes from the caller (frame clock or test).
class AnimationController {
  public:
    explicit AnimationController(double durationSeconds = 0.2, double value = 0.0,
                                 bool bounded = true);

    double value() const noexcept { return value_; }
    double velocity() const noexcept { return velocity_; }
    bool isAnimating() const noexcept { return mode_ != Mode::idle; }
    double duration() const noexcept { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }

    // Stops and sets the value.
    void setValue(double v);
    void stop();
    void forward(std::optional<double> from = std::nullopt);
    void reverse(std::optional<double> from = std::nullopt);
    void repeat(bool reverse = false);
    void animateWith(const SpringSimulation& simulation);

    // Advances by `dt` seconds; returns true when the value changed.
    bool tick(double dt);
    // Called once when a forward, reverse or spring run completes (not on stop()).
    std::function<void()> onComplete;

  private:
    enum class Mode { idle, forward, reverse, repeat, repeatReverse, spring };
    double duration_;
    double value_;
    double velocity_ = 0;
    bool bounded_;
    bool goingBack_ = false;
    Mode mode_ = Mode::idle;
    double springTime_ = 0;
    std::optional<SpringSimulation> spring_;
};

namespace AppMotion {
// The one way to run an endless ambient loop: under reduced motion the loop stops at its
// resting value; otherwise it repeats (starting only when not already running).
void breathe(AnimationController& controller, bool reducedMotion, double restingValue = 0.5,
             bool reverse = false);
}  // namespace AppMotion

}  // namespace kestrova::design
