/*
 * Turns the desktop's text setting into a bounded scale and converts between scales and Xft units.
 */
#include "app/frame/frame_media.h"

#include <algorithm>
#include <cmath>

namespace kestrova::app {

namespace {
constexpr double kXftUnitsPerScale = 96.0 * 1024.0;
}

double clampTextScale(std::optional<double> platformScale) {
    const double scale = platformScale.value_or(1.0);
    // NaN would pass through std::clamp unchanged and infinity would become a limit; both count as
    // no scaling.
    if (!std::isfinite(scale)) {
        return 1.0;
    }
    return std::clamp(scale, kMinTextScale, kMaxTextScale);
}

FrameMediaInfo frameMediaInfo(std::optional<double> platformScale) {
    return FrameMediaInfo{clampTextScale(platformScale), true};
}

std::optional<double> textScaleFromXftDpi(int xftDpi) {
    if (xftDpi <= 0) {
        return std::nullopt;
    }
    // For example, 122880 / 98304 = 1.25.
    return xftDpi / kXftUnitsPerScale;
}

int xftDpiForTextScale(double scale) {
    return static_cast<int>(std::lround(scale * kXftUnitsPerScale));
}

}  // namespace kestrova::app
