// Colour arithmetic shared by every drawn view: 32-bit ARGB values (0xAARRGGBB), opacity that
// replaces alpha, channel-wise interpolation, source-over blending and HSL conversion.
#pragma once

#include <cstdint>
#include <optional>

namespace kestrova::design {

using Argb = std::uint32_t;

constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kBlack = 0xFF000000;
constexpr Argb kTransparent = 0x00000000;

constexpr int alphaOf(Argb c) {
    return static_cast<int>((c >> 24) & 0xFF);
}
constexpr int redOf(Argb c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
constexpr int greenOf(Argb c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int blueOf(Argb c) {
    return static_cast<int>(c & 0xFF);
}

constexpr Argb fromArgb(int a, int r, int g, int b) {
    auto clamp8 = [](int v) { return static_cast<Argb>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return (clamp8(a) << 24) | (clamp8(r) << 16) | (clamp8(g) << 8) | clamp8(b);
}

constexpr Argb withAlpha(Argb c, int alpha) {
    return fromArgb(alpha, redOf(c), greenOf(c), blueOf(c));
}

// The colour at `opacity` (0..1, clamped): its alpha is replaced, never multiplied.
Argb withOpacity(Argb c, double opacity);

// Alpha as a fraction 0..1.
inline double opacityOf(Argb c) {
    return alphaOf(c) / 255.0;
}

// Channel-wise linear interpolation, alpha included, each channel clamped to 0..255.
Argb lerpColor(Argb a, Argb b, double t);

// Interpolation where either side may be missing: a missing side is the other colour faded to
// transparent (its alpha scaled by t or 1 - t); both missing stays missing.
std::optional<Argb> lerpColor(std::optional<Argb> a, std::optional<Argb> b, double t);

// Source-over blend of `fg` onto `bg`.
Argb alphaBlend(Argb fg, Argb bg);

// Hue (degrees 0..360), saturation and lightness (0..1), with alpha kept as a fraction.
struct Hsl {
    double alpha = 1.0;
    double hue = 0.0;
    double saturation = 0.0;
    double lightness = 0.0;
};

Hsl toHsl(Argb c);
Argb fromHsl(const Hsl& hsl);

// Channels as fractions, for Cairo.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};
inline Rgba toRgba(Argb c) {
    return {redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0, alphaOf(c) / 255.0};
}

}  // namespace kestrova::design
