// Points, sizes and rectangles of the star map's world (logical pixels at zoom 1) and screen.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kestrova::constellation {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

inline double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
inline Point lerp(Point a, Point b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

struct Size {
    double width = 0;
    double height = 0;
    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
    static Rect fromPoints(Point a, Point b) {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    Rect inflate(double d) const { return {left - d, top - d, right + d, bottom + d}; }
    // Strict: rectangles that only touch do not overlap.
    bool overlaps(const Rect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    // Left and top inclusive, right and bottom exclusive.
    bool contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    Rect unite(const Rect& o) const {
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A deterministic generator of uniform doubles in [0, 1) whose sequence depends only on its seed
// (splitmix64), so the sky is the same at every visit.
class SeededRandom {
  public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
    double next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }

  private:
    std::uint64_t state_;
};

}  // namespace kestrova::constellation
