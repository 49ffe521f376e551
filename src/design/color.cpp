/*
 * Implements the blending, interpolation and HSL conversion behind the packed ARGB type. Each
 * operation unpacks the channels, works on them as integers or fractions, and packs the result
 * through fromArgb, which clamps every channel. HSL conversion works in fractions and rounds to 8
 * bits only on the way back.
 */
#include "design/color.h"

#include <algorithm>
#include <cmath>

namespace kestrova::design {

namespace {

int lerpChannel(int a, int b, double t) {
    return static_cast<int>(std::lround(std::clamp(a + (b - a) * t, 0.0, 255.0)));
}

}  // namespace

Argb withOpacity(Argb c, double opacity) {
    const double o = std::clamp(opacity, 0.0, 1.0);
    return withAlpha(c, static_cast<int>(std::lround(o * 255.0)));
}

Argb lerpColor(Argb a, Argb b, double t) {
    return fromArgb(lerpChannel(alphaOf(a), alphaOf(b), t), lerpChannel(redOf(a), redOf(b), t),
                    lerpChannel(greenOf(a), greenOf(b), t), lerpChannel(blueOf(a), blueOf(b), t));
}

std::optional<Argb> lerpColor(std::optional<Argb> a, std::optional<Argb> b, double t) {
    if (!a && !b) {
        return std::nullopt;
    }
    if (!a) {
        // Only alpha moves: keeping the present side's red, green and blue avoids a drift towards
        // black during the fade.
        return withAlpha(*b, lerpChannel(0, alphaOf(*b), t));
    }
    if (!b) {
        return withAlpha(*a, lerpChannel(alphaOf(*a), 0, t));
    }
    return lerpColor(*a, *b, t);
}

Argb alphaBlend(Argb fg, Argb bg) {
    const int alpha = alphaOf(fg);
    // Besides being a shortcut, this guarantees alpha is at least 1 below, so the division by
    // `out` never meets zero.
    if (alpha == 0) {
        return bg;
    }
    const int inv = 255 - alpha;
    int back = alphaOf(bg);
    if (back == 255) {
        return fromArgb(255, (alpha * redOf(fg) + inv * redOf(bg)) / 255,
                        (alpha * greenOf(fg) + inv * greenOf(bg)) / 255,
                        (alpha * blueOf(fg) + inv * blueOf(bg)) / 255);
    }
    // The backdrop counts only as far as the foreground lets it through: with both alphas at 128,
    // back becomes 128 * 127 / 255 = 63 and out 191.
    back = (back * inv) / 255;
    const int out = alpha + back;
    return fromArgb(out, (redOf(fg) * alpha + redOf(bg) * back) / out,
                    (greenOf(fg) * alpha + greenOf(bg) * back) / out,
                    (blueOf(fg) * alpha + blueOf(bg) * back) / out);
}

Hsl toHsl(Argb c) {
    const double r = redOf(c) / 255.0;
    const double g = greenOf(c) / 255.0;
    const double b = blueOf(c) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double delta = mx - mn;
    Hsl out;
    out.alpha = alphaOf(c) / 255.0;
    out.lightness = (mx + mn) / 2.0;
    // Greys keep hue and saturation 0. Leaving here also avoids dividing by zero, both by delta
    // and, for black and white, in the saturation formula.
    if (delta == 0.0) {
        return out;
    }
    if (mx == r) {
        out.hue = 60.0 * std::fmod((g - b) / delta, 6.0);
    } else if (mx == g) {
        out.hue = 60.0 * ((b - r) / delta + 2.0);
    } else {
        out.hue = 60.0 * ((r - g) / delta + 4.0);
    }
    // fmod keeps the sign of its dividend, so reds with more blue than green come out negative:
    // magenta gives -60, which becomes 300.
    if (out.hue < 0.0) {
        out.hue += 360.0;
    }
    out.saturation = delta / (1.0 - std::fabs(2.0 * out.lightness - 1.0));
    out.saturation = std::clamp(out.saturation, 0.0, 1.0);
    return out;
}

Argb fromHsl(const Hsl& hsl) {
    const double chroma = (1.0 - std::fabs(2.0 * hsl.lightness - 1.0)) * hsl.saturation;
    // The double fmod wraps any finite hue into one turn, negatives included: -30 becomes 330,
    // then sector 5.5.
    const double h = std::fmod(std::fmod(hsl.hue, 360.0) + 360.0, 360.0) / 60.0;
    const double x = chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    // m lifts all three channels equally, so the midpoint of the largest and smallest equals the
    // requested lightness.
    const double m = hsl.lightness - chroma / 2.0;
    double r = 0, g = 0, b = 0;
    if (h < 1) {
        r = chroma, g = x;
    } else if (h < 2) {
        r = x, g = chroma;
    } else if (h < 3) {
        g = chroma, b = x;
    } else if (h < 4) {
        g = x, b = chroma;
    } else if (h < 5) {
        r = x, b = chroma;
    } else {
        r = chroma, b = x;
    }
    auto to8 = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return fromArgb(to8(hsl.alpha), to8(r + m), to8(g + m), to8(b + m));
}

}  // namespace kestrova::design
