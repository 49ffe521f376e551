/*
 * Maps a theme mode to the opaque colour behind a screen and derives the gradient, the overlay
 * tint and the glass colours. flatBackdropColor is the single colour table: the overlay and the
 * gradient without a custom colour both read it.
 */
#include "design/theme/theme_backgrounds.h"

namespace kestrova::design {

AppThemeMode backgroundDisplayMode(AppThemeMode selected, Brightness ambient) {
    return themeModeForFamily(familyOf(selected), ambient);
}

Argb flatBackdropColor(AppThemeMode mode) {
    switch (mode) {
        case AppThemeMode::softWhite:
            return 0xFFFAFAF8;
        case AppThemeMode::softDark:
            return 0xFF151515;
        case AppThemeMode::softClassicLight:
            return 0xFFEEEDE9;
        case AppThemeMode::softClassicDark:
            return 0xFF000000;
    }
    // Reached only by a value outside the four enumerators, which then gets the same colour as
    // softDark.
    return 0xFF151515;
}

Argb builtInBackdropColor(AppThemeMode mode) {
    return flatBackdropColor(mode);
}

Gradient backdropGradient(AppThemeMode displayMode, const MarkdownPalette& palette) {
    if (palette.customBackgroundColor) {
        const Argb c = *palette.customBackgroundColor;
        // Lightens by 8% at the start, holds the exact colour at 0.55 and darkens by 12% at the
        // end; a black background thus starts near 0x14 per channel and ends at 0x00.
        return {{0, lerpColor(c, kWhite, 0.08)}, {0.55, c}, {1, lerpColor(c, kBlack, 0.12)}};
    }
    return {{0, flatBackdropColor(displayMode)}};
}

Argb backdropOverlayColor(AppThemeMode mode, double opacity) {
    return withOpacity(builtInBackdropColor(mode), opacity);
}

GlassStyle glassStyle(const ColorScheme& scheme) {
    const bool dark = scheme.isDark();
    return {withOpacity(scheme.surface, dark ? 0.14 : 0.10),
            withOpacity(scheme.outline, dark ? 0.6 : 0.3)};
}

}  // namespace kestrova::design
