// The star map's camera: a uniform scale then a translation, world -> screen. Helpers to look
// at a point, find the point looked at and fly between two cameras.
#pragma once

#include <array>

#include "features/constellation_graph/logic/geometry.h"

namespace kestrova::constellation {

// The viewer's zoom range; saved cameras are restored over the same range.
inline constexpr double kMinScale = 0.05;
inline constexpr double kMaxScale = 24;
// The largest zoom a saved camera is restored at.
inline constexpr double kMaxRestoredScale = 18;

struct MapCamera {
    double scale = 1;
    double tx = 0;
    double ty = 0;

    Point toScreen(Point w) const { return {w.x * scale + tx, w.y * scale + ty}; }
    Point toWorld(Point s) const { return {(s.x - tx) / scale, (s.y - ty) / scale}; }
    // The world rectangle under the view.
    Rect visible(Size view) const {
        return Rect::fromPoints(toWorld({0, 0}), toWorld({view.width, view.height}));
    }
    // Column-major 4x4 matrix, as the camera store keeps it.
    std::array<double, 16> matrix() const {
        return {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1};
    }
    static MapCamera fromMatrix(const std::array<double, 16>& m) {
        return {m[0] < 0 ? -m[0] : m[0], m[12], m[13]};
    }
    friend bool operator==(const MapCamera&, const MapCamera&) = default;
};

MapCamera cameraLookingAt(Point world, Point screen, double scale);
Point cameraFocalPoint(const MapCamera& c, Size size);
MapCamera interpolateCamera(const MapCamera& a, const MapCamera& b, Size size, double t);

}  // namespace kestrova::constellation
