/*
 * Flies between cameras by blending zoom and the point at the view's middle separately, then
 * rebuilding the translation.
 */
#include "features/constellation_graph/logic/map_camera.h"

#include <algorithm>
#include <cmath>

namespace kestrova::constellation {

namespace {
// Keeps the logarithm and divisions finite, even for a zero scale.
double safeScale(double s) {
    return std::clamp(std::abs(s), 0.0001, 1000.0);
}
}  // namespace

MapCamera cameraLookingAt(Point p, Point q, double s) {
    return {s, q.x - p.x * s, q.y - p.y * s};
}

Point cameraFocalPoint(const MapCamera& c, Size size) {
    const double s = safeScale(c.scale);
    return {(size.width / 2 - c.tx) / s, (size.height / 2 - c.ty) / s};
}

MapCamera interpolateCamera(const MapCamera& a, const MapCamera& b, Size size, double t) {
    const double sa = safeScale(a.scale);
    const double sb = safeScale(b.scale);
    // Zoom blends by ratio: halfway from 1 to 4 is 2, not 2.5.
    const double s = std::exp(std::log(sa) + (std::log(sb) - std::log(sa)) * t);
    const Point focal = lerp(cameraFocalPoint(a, size), cameraFocalPoint(b, size), t);
    return cameraLookingAt(focal, {size.width / 2, size.height / 2}, s);
}

}  // namespace kestrova::constellation
