// The phone folders page's position: 0 hidden, 1 shown. A drag moves it by the dragged share of
// the screen width (to the right opens); letting go flings it by its speed or settles it by how
// far it is open. Opening and closing run 320 ms eased out, at once under reduced motion.
#pragma once

namespace kestrova::home {

inline constexpr int kPhoneFoldersMs = 320;
inline constexpr int kPhoneFoldersEdgeWidth = 16;
inline constexpr double kPhoneFoldersFlingSpeed = 400;  // px/s
inline constexpr double kPhoneFoldersSettleAt = 0.4;
inline constexpr double kPhoneFoldersScrim = 0.18;

// The value after a horizontal drag of `dx` on a screen `width` wide (ignored unless width > 0).
double phoneFoldersDragged(double value, double dx, double width);
// Whether the page ends open when a drag ends at `value` with horizontal speed `velocity`.
bool phoneFoldersSettlesOpen(double value, double velocity);
// The value `elapsedMs` into an animation from `from` to `to` (eased out, cubic).
double phoneFoldersAnimated(double from, double to, double elapsedMs);
// How far left of its place the page is drawn, and the scrim's opacity under it.
inline double phoneFoldersOffset(double width, double value) {
    return -width * (1 - value);
}
inline double phoneFoldersScrim(double value) {
    return kPhoneFoldersScrim * value;
}

}  // namespace kestrova::home
