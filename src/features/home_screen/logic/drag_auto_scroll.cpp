#include "features/home_screen/logic/drag_auto_scroll.h"

#include <algorithm>

namespace kestrova::home {

namespace {
constexpr double kMinZone = 24;
constexpr double kZoneShare = 0.1;
constexpr double kInnerSpeed = 120;  // px/s at a zone's inner edge
constexpr double kAddedSpeed = 420;  // more at the list's edge and beyond
}  // namespace

double dragAutoScrollSpeed(double y, double height) {
    if (height <= 0) {
        return 0;
    }
    const double zone = std::max(kMinZone, kZoneShare * height);
    // The top zone wins where the two overlap (a very short list).
    if (y <= zone) {
        const double t = std::clamp((zone - y) / zone, 0.0, 1.0);
        return -(kInnerSpeed + kAddedSpeed * t);
    }
    if (y >= height - zone) {
        const double t = std::clamp((y - (height - zone)) / zone, 0.0, 1.0);
        return kInnerSpeed + kAddedSpeed * t;
    }
    return 0;
}

double dragAutoScrollStep(double offset, double speed, double elapsedSeconds, double maxOffset) {
    const double target = offset + speed * std::max(0.0, elapsedSeconds);
    return std::clamp(target, 0.0, std::max(0.0, maxOffset));
}

bool dragAutoScrollAtEnd(double offset, double speed, double maxOffset) {
    if (speed > 0) {
        return offset >= std::max(0.0, maxOffset);
    }
    if (speed < 0) {
        return offset <= 0;
    }
    return true;
}

}  // namespace kestrova::home
