/*
 * Derives the sizes, scales and colours of icon buttons and their floating group from the density,
 * the colour scheme and optional overrides. Every function is pure, so a caller asks again
 * whenever one of those inputs changes.
 */
#include "design/chrome/chrome_metrics.h"

#include <algorithm>

namespace kestrova::design {

IconButtonMetrics iconButtonMetrics(std::optional<double> size, bool inGroup, AppDensity density,
                                    bool reducedMotion) {
    const DensitySizes& d = sizesOf(density);
    IconButtonMetrics m{};
    // An explicit size wins over the group's 44, which wins over the density's own size.
    m.side = size ? *size : (inGroup ? 44.0 : d.iconButtonSize);
    m.iconSize = (size || inGroup) ? (m.side >= 48 ? 24.0 : 20.0) : d.iconSize;
    // A side of 44 gives a radius of 14.08 in a group and 10.56 alone; the clamps take over for
    // very small or large buttons.
    m.cornerRadius =
        inGroup ? std::clamp(0.32 * m.side, 9.0, 17.0) : std::clamp(0.24 * m.side, 6.0, 12.0);
    m.pressedScale = reducedMotion ? 1.0 : 0.95;
    return m;
}

double iconButtonScale(bool enabled, bool pressed, bool selected, bool reducedMotion) {
    if (reducedMotion) {
        return 1.0;
    }
    // A selected button stays shrunk even while disabled, because `enabled` qualifies only the
    // press.
    return (enabled && pressed) || selected ? 0.95 : 1.0;
}

Argb iconButtonColor(const ColorScheme& scheme, bool enabled, std::optional<Argb> color,
                     std::optional<Argb> disabledColor) {
    if (enabled) {
        return color.value_or(scheme.onSurface);
    }
    return disabledColor.value_or(withOpacity(scheme.onSurface, 0.34));
}

FloatingGroupStyle floatingGroupStyle(const ColorScheme& scheme, std::optional<double> buttonSize,
                                      std::optional<Argb> borderColor) {
    // With no size given, 40 yields a radius of 12.8 and a divider 18.4 high.
    const double s = buttonSize.value_or(40);
    return {std::clamp(0.32 * s, 9.0, 17.0), 0.46 * s, withOpacity(scheme.onSurface, 0.08),
            scheme.isDark() ? withOpacity(scheme.surfaceContainerHigh, 0.62)
                            : withOpacity(kWhite, 0.72),
            withOpacity(borderColor.value_or(scheme.primary), 0.26)};
}

std::optional<double> homeAppBarHeight(double width, double height) {
    if (std::min(width, height) < 600) {
        return 48.0;
    }
    return std::nullopt;
}

}  // namespace kestrova::design
