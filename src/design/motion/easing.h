// Easing curves as cubic Béziers (the usual ease, ease-in, ease-out cubic, ... set), and the
// phase helper the painters cut one animation into.
#pragma once

namespace kestrova::design {

class CubicCurve {
  public:
    constexpr CubicCurve(double x1, double y1, double x2, double y2)
        : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
    // t outside 0..1 is clamped; the ends are exact.
    double operator()(double t) const;

  private:
    double x1_, y1_, x2_, y2_;
};

namespace curves {
inline constexpr CubicCurve easeIn{0.42, 0.0, 1.0, 1.0};
inline constexpr CubicCurve easeInOut{0.42, 0.0, 0.58, 1.0};
inline constexpr CubicCurve easeInCubic{0.55, 0.055, 0.675, 0.19};
inline constexpr CubicCurve easeOutCubic{0.215, 0.61, 0.355, 1.0};
inline constexpr CubicCurve easeInOutCubic{0.645, 0.045, 0.355, 1.0};
inline constexpr CubicCurve easeOutSine{0.39, 0.575, 0.565, 1.0};
}  // namespace curves

// (value - start) / (end - start) clamped to 0..1.
double unitProgress(double value, double start, double end);

}  // namespace kestrova::design
