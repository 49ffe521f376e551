// Sizes of the quiet chrome controls: the transparent icon button (alone or inside a floating
// group) and the floating group's corners, fill and dividers.
#pragma once

#include <optional>

#include "design/color.h"
#include "design/color_scheme.h"
#include "design/density.h"

namespace kestrova::design {

struct IconButtonMetrics {
    double side;
    double iconSize;
    double cornerRadius;
    double pressedScale;  // the scale while pressed or selected (1 under reduced motion)
};
IconButtonMetrics iconButtonMetrics(std::optional<double> size, bool inGroup, AppDensity density,
                                    bool reducedMotion = false);

// Scale target of a button: 0.95 while pressed (enabled only) or selected.
double iconButtonScale(bool enabled, bool pressed, bool selected, bool reducedMotion);

// Icon colour of a button.
Argb iconButtonColor(const ColorScheme& scheme, bool enabled, std::optional<Argb> color,
                     std::optional<Argb> disabledColor);

struct FloatingGroupStyle {
    double radius;
    double dividerHeight;
    Argb divider;
    Argb fill;
    Argb border;
};
FloatingGroupStyle floatingGroupStyle(const ColorScheme& scheme, std::optional<double> buttonSize,
                                      std::optional<Argb> borderColor);

inline constexpr double kTranslucentAppBarHeight = 56;
// The home screen passes 48 when the window's shorter side is under 600.
std::optional<double> homeAppBarHeight(double width, double height);

}  // namespace kestrova::design
