/*
 * Supplies the ink colours either as two fixed sets or worked out from a colour scheme, and blends
 * one set into another.
 */
#include "design/ink_tokens.h"

namespace kestrova::design {

// The values are matched to the fields by position, so they must follow the declaration order. The
// leading byte is alpha: 0x17 in the hairline is 23/255, about 9% white.
const InkTokens& InkTokens::dark() {
    static const InkTokens tokens{0xFF151515, 0xFF0E0E0E, 0xFFECEAE6, 0xFFB3B0A9, 0xFF8E8B85,
                                  0x17FFFFFF, 0x13FFFFFF, 0x0FFFFFFF, 0xFF93ABE0, 0xFF151515};
    return tokens;
}

const InkTokens& InkTokens::light() {
    static const InkTokens tokens{0xFFFAFAF8, 0xFFF2F1ED, 0xFF1B1B1A, 0xFF55534E, 0xFF6F6C66,
                                  0x1A1B1B1A, 0x111B1B1A, 0x0E1B1B1A, 0xFF3557A0, 0xFFFAFAF8};
    return tokens;
}

InkTokens InkTokens::fromColorScheme(const ColorScheme& scheme) {
    InkTokens t;
    t.surface = scheme.surface;
    t.surfaceSunken = scheme.surfaceContainerLow.value_or(scheme.surface);
    t.textPrimary = scheme.onSurface;
    t.textSecondary = scheme.onSurfaceVariantOrOnSurface();
    // Reads textSecondary, so it must come after the line that sets it.
    t.textTertiary = alphaBlend(withOpacity(scheme.surface, 0.18), t.textSecondary);
    // These opacities lie close to the light set's own: its hairline alpha 0x1A is 26/255, about
    // 0.10.
    t.hairline = withOpacity(scheme.onSurface, 0.10);
    t.hoverFill = withOpacity(scheme.onSurface, 0.065);
    t.fieldFill = withOpacity(scheme.onSurface, 0.055);
    t.accent = scheme.primary;
    t.onAccent = scheme.onPrimary;
    return t;
}

InkTokens InkTokens::lerp(const InkTokens& o, double t) const {
    return {lerpColor(surface, o.surface, t),
            lerpColor(surfaceSunken, o.surfaceSunken, t),
            lerpColor(textPrimary, o.textPrimary, t),
            lerpColor(textSecondary, o.textSecondary, t),
            lerpColor(textTertiary, o.textTertiary, t),
            lerpColor(hairline, o.hairline, t),
            lerpColor(hoverFill, o.hoverFill, t),
            lerpColor(fieldFill, o.fieldFill, t),
            lerpColor(accent, o.accent, t),
            lerpColor(onAccent, o.onAccent, t)};
}

}  // namespace kestrova::design
