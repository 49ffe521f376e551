// The backdrop full screens stand on (the flat or diagonal colour of the theme mode, the user's
// picture or the built-in overlay) and the colours of the frosted glass panel.
#pragma once

#include <optional>

#include "design/prism/prism_tokens.h"
#include "design/theme/app_theme_data.h"

namespace kestrova::design {

// The member of the selected mode's family for the ambient brightness.
AppThemeMode backgroundDisplayMode(AppThemeMode selected, Brightness ambient);

Argb flatBackdropColor(AppThemeMode mode);
Argb builtInBackdropColor(AppThemeMode mode);

// A diagonal gradient (top left to bottom right) when the palette names a custom background
// colour, else the mode's flat colour as a one-stop gradient.
Gradient backdropGradient(AppThemeMode displayMode, const MarkdownPalette& palette);

inline constexpr double kDefaultBackgroundOpacity = 0.3;
// The built-in overlay's colour: the backdrop colour with its alpha replaced by the opacity
// (clamped to 0..1).
Argb backdropOverlayColor(AppThemeMode mode, double opacity);

struct GlassStyle {
    Argb fill;
    Argb border;
    double radius = 12;
    double borderWidth = 1.2;
    double blurSigma = 10;
};
GlassStyle glassStyle(const ColorScheme& scheme);

}  // namespace kestrova::design
