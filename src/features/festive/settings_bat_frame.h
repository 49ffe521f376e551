// Where the settings page's bat is at each moment of its 4.2 s visit: hanging and swaying from the
// top edge, then flying off past the right edge and fading.
#pragma once

#include <cstdint>

namespace kestrova::festive {

inline constexpr double kSettingsBatSeconds = 4.2;

// One frame of the visit at `t` seconds on a stage `width` wide.
struct BatFrame {
    bool flying = false;
    double x = 0, y = 0, width = 0, height = 0;  // the painter's box
    double angle = 0;                            // hanging: radians about the box's top centre
    bool eyesClosed = false;
    double wingPhase = 0;  // flying
    double opacity = 1;
};
BatFrame settingsBatFrame(double t, double stageWidth);

// 0xFF4A3D5C on a dark theme, else 0xFF15111C.
std::uint32_t settingsBatColor(bool dark);

}  // namespace kestrova::festive
