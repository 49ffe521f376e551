/*
 * Computes the timing curves, colours and grid layout of the labelled action buttons. The ring's
 * curves all take progress from 0 to 1 and are built on settle, the closing of the ring, and
 * pulse, a late swell; glow, halo and bump are weighted sums of the two. Colours and layout are
 * independent of the timing.
 */
#include "design/contextual/contextual_action.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "design/motion/easing.h"

namespace kestrova::design {

double ContextualRing::settle(double x) {
    x = std::clamp(x, 0.0, 1.0);
    // The three eased pieces meet at 0.8, 0.97 and 1, so changing one end value means changing the
    // start of the next piece, or the ring jumps.
    if (x <= 0.26) {
        return 0.8 * curves::easeOutCubic(x / 0.26);
    }
    if (x <= 0.72) {
        return 0.8 + 0.17 * curves::easeOutCubic((x - 0.26) / 0.46);
    }
    if (x <= 0.86) {
        return 0.97 + 0.03 * curves::easeOutSine((x - 0.72) / 0.14);
    }
    return 1.0;
}

double ContextualRing::pulse(double x) {
    x = std::clamp(x, 0.0, 1.0);
    // Half a sine wave over the last 0.16 of progress: it peaks at 0.92 and is back to about 0 at
    // the end.
    return x < 0.84 ? 0.0 : std::sin(std::numbers::pi * (x - 0.84) / 0.16);
}

double ContextualRing::glow(double x) {
    // Rises from 0.14, touches 1 at the pulse's peak (0.38 + 0.14 + 0.48) and rests at 0.52.
    return std::clamp(0.38 * settle(x) + 0.14 + 0.48 * pulse(x), 0.0, 1.0);
}

double ContextualRing::flash(double x) {
    x = std::clamp(x, 0.0, 1.0);
    if (settle(x) < 0.998) {
        return 0.0;
    }
    // Starts from 0 at 0.86, the point where settle reaches 1, and is full at the end.
    return curves::easeOutCubic(std::clamp((x - 0.86) / 0.14, 0.0, 1.0));
}

double ContextualRing::halo(double x) {
    return std::clamp(0.48 * settle(x) + 0.12 + 0.4 * pulse(x), 0.0, 1.0);
}

double ContextualRing::bump(double x) {
    return 0.05 * settle(x) + 0.09 * pulse(x);
}

ContextualButtonColors contextualButtonColors(const ColorScheme& scheme, Argb accent, bool enabled,
                                              bool selected, std::optional<Argb> fillColor) {
    ContextualButtonColors c{};
    // Computed first because the label, glyph, splash, highlight and selected fill all derive from
    // this dimmed accent.
    c.accent = enabled ? accent : withOpacity(lerpColor(accent, scheme.onSurface, 0.5), 0.42);
    c.label = withOpacity(c.accent, selected ? 0.96 : (enabled ? 0.62 : 0.42));
    c.glyph = withOpacity(c.accent, enabled ? 0.96 : 0.45);
    c.fill = fillColor.value_or(withOpacity(scheme.surfaceContainerHighest, 0.28));
    Hsl hsl = toHsl(c.accent);
    hsl.saturation = std::clamp(0.4 * hsl.saturation, 0.1, 0.46);
    hsl.lightness = scheme.isDark() ? std::clamp(0.9 * hsl.lightness, 0.3, 0.56)
                                    : std::clamp(0.88 * hsl.lightness + 0.04, 0.38, 0.66);
    c.selectedFill = lerpColor(c.fill, fromHsl(hsl), scheme.isDark() ? 0.3 : 0.24);
    c.splash = withOpacity(c.accent, 0.14);
    c.highlight = withOpacity(c.accent, 0.07);
    c.track = withOpacity(scheme.outlineVariant, 0.24);
    return c;
}

ContextualGridLayout contextualGridLayout(double width, const ContextualGridSpec& s) {
    // n tiles need only n - 1 gaps, so one spacing is added to the width: with the defaults, 320
    // gives 334 / 86, or 3 columns.
    const int fit =
        static_cast<int>(std::floor((width + s.spacing) / (s.minTileWidth + s.spacing)));
    const int columns = std::clamp(fit, 1, s.maxColumns);
    // Those 3 columns would be 97.3 wide and are held to 92. A width under 72 still gives one
    // column of 72.
    const double tile =
        std::clamp((width - (columns - 1) * s.spacing) / columns, s.minTileWidth, s.maxTileWidth);
    return {columns, tile};
}

}  // namespace kestrova::design
