// A small recorded path for the figures: built once per paint in design units, then filled,
// stroked, clipped to or walked along as often as the figure needs. Quadratic segments become
// cubic ones; ovals are four cubic quarters, clockwise.
#pragma once

#include <cairomm/context.h>

#include <functional>
#include <optional>
#include <vector>

namespace kestrova::festive {

struct FigPoint {
    double x = 0, y = 0;
};

class FigurePath {
  public:
    FigurePath& moveTo(double x, double y);
    FigurePath& lineTo(double x, double y);
    FigurePath& quadTo(double cx, double cy, double x, double y);
    FigurePath& cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    FigurePath& close();
    FigurePath& oval(double cx, double cy, double w, double h);
    FigurePath& circle(double cx, double cy, double r) { return oval(cx, cy, 2 * r, 2 * r); }
    FigurePath& polygon(std::initializer_list<FigPoint> points);
    FigurePath& append(const FigurePath& other);
    bool empty() const { return ops_.empty(); }

    // Replaces the context's current path with this one.
    void apply(const Cairo::RefPtr<Cairo::Context>& cr) const;
    // For every contour, calls `at` with the point at each `step` along it (from 0).
    void walk(const Cairo::RefPtr<Cairo::Context>& cr, double step,
              const std::function<void(FigPoint, int index)>& at) const;
    // The piece of every contour from fraction `from` of its length to fraction `to`, or, with
    // `length`, that many units long, as open paths.
    FigurePath pieces(const Cairo::RefPtr<Cairo::Context>& cr, double from, double to,
                      std::optional<double> length = std::nullopt) const;

  private:
    enum class Kind { move, line, cubic, close };
    struct Op {
        Kind kind;
        double v[6];
    };
    std::vector<Op> ops_;
    FigPoint current_{}, start_{};
};

}  // namespace kestrova::festive
