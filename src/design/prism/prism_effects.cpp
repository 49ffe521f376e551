/*
 * Computes the geometry and colours of several animated effects as plain values and leaves the
 * drawing to the caller. Time or progress comes in as an argument and nothing is remembered
 * between calls; the only statics are constant palettes. The easing curves, often fed by
 * unitProgress, shape the separate phases of one run.
 */
#include "design/prism/prism_effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "design/motion/easing.h"

namespace kestrova::design {

namespace {
constexpr double kPi = std::numbers::pi;
}

// Returns the width of the moving band and the number of gradient steps. A width of 300 gives 60
// and 50; a width of 100 hits both lower limits, 28 and 24.
SettleBand settleBand(double width) {
    const double w = width > 0 ? width : 1;
    return {std::clamp(0.2 * w, 28.0, 84.0),
            static_cast<int>(std::lround(std::clamp(w / 6, 24.0, 96.0)))};
}

Gradient settleGradient(double width, double elapsedMs, Brightness brightness, bool forGlow) {
    const bool dark = brightness == Brightness::dark;
    const double w = width > 0 ? width : 1;
    const auto [b, n] = settleBand(w);
    const double p = std::clamp(elapsedMs / 450, 0.0, 1.0);
    // The front runs past the right edge by a band width, so at 450 ms the band's tail has just
    // left the text.
    const double front = (w + b) * p;
    const auto spectrum = prismSpectrumColors(brightness);
    const Argb lead = dark ? kWhite : 0xFF6A54D6;
    const Argb rest = dark ? kWhite : 0xFF8F7EE8;
    const double bandAlpha = dark ? (forGlow ? 0.75 : 0.95) : (forGlow ? 0.35 : 0.72);
    const double r0 = dark ? (forGlow ? 0.55 : 0.7) : (forGlow ? 0.2 : 0.38);
    auto restAlpha = [r0](double tau) {
        return r0 * (1 - curves::easeInOutCubic(std::clamp(tau / 850, 0.0, 1.0)));
    };
    const int last = static_cast<int>(spectrum.size()) - 2;
    Gradient out;
    out.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
        const double x = w * i / n;
        const double d = front - x;
        Argb color = kTransparent;
        // Once the front has crossed the whole text every point lies behind the band; the
        // front's sum can round the last point to just inside it, where it would keep the band's
        // trailing tint after every other point's had faded.
        if (d >= b || p >= 1) {
            // Each point's fade starts when the band's tail passes it: for width 300, x = 0 starts
            // at 75 ms and x = 300 at 450 ms, so the last fade ends at 1300 ms.
            color = withOpacity(rest, restAlpha(elapsedMs - (x + b) / (w + b) * 450));
        } else if (d >= 0) {
            const double u = d / b;
            Argb bandColor = lead;
            if (u >= 0.14) {
                const double e = (u - 0.14) / 0.86 * last;
                // last is where the final segment starts, so k + 1 stays inside the spectrum,
                // which needs at least two colours.
                const int k = std::clamp(static_cast<int>(std::floor(e)), 0, last);
                bandColor = lerpColor(spectrum[k], spectrum[k + 1], e - k);
            }
            // Ends at rest with opacity r0, the value restAlpha(0) gives, so the band joins the
            // settled part without a seam.
            color = lerpColor(withOpacity(bandColor, bandAlpha), withOpacity(rest, r0),
                              curves::easeIn(u));
        }
        out.push_back({static_cast<double>(i) / n, color});
    }
    return out;
}

AbsorbFrame absorbFrame(double progress, double width, double height) {
    AbsorbFrame f;
    const double a = std::clamp(progress, 0.0, 1.0);
    if (width <= 0 || height <= 0 || a <= 0 || a >= 1) {
        return f;
    }
    f.visible = true;
    f.fadeIn = curves::easeOutCubic(unitProgress(a, 0, 0.1));
    f.fadeOut = curves::easeInCubic(unitProgress(a, 0.8, 1));
    f.convergence = curves::easeInOutCubic(unitProgress(a, 0.08, 0.55));
    f.halfLength = 0.47 * width * (1 - curves::easeInCubic(unitProgress(a, 0.3, 0.78)));
    f.beamAlpha = f.fadeIn * (1 - f.fadeOut);
    // Half a sine wave: zero up to 0.62, highest at 0.80, back to zero from 0.98.
    f.burst = std::sin(kPi * unitProgress(a, 0.62, 0.98));
    return f;
}

FlameOutline flameOutline(double phase, double w, double h, double scale) {
    const double th = phase * 2 * kPi;
    const Point base{w / 2, 0.92 * h};
    // The multipliers of th are whole numbers, so phases 0 and 1 give the same shape and the
    // flicker loops.
    const Point tip{w / 2 + (std::sin(5 * th) + 0.5 * std::sin(13 * th)) * 0.07 * w,
                    (1 - 0.95 * (0.92 + 0.08 * std::sin(9 * th))) * h};
    // A shrinking flame also rises a little; at scale 0 the tip, base and controls all meet in one
    // point.
    const Point b2{base.x, base.y - (1 - scale) * 0.1 * h};
    const Point t2{b2.x + (tip.x - b2.x) * scale, b2.y + (tip.y - b2.y) * scale};
    const double k = 0.3 * w * scale;
    FlameOutline out;
    out.tip = t2;
    out.base = b2;
    out.controls = {
        Point{t2.x + 0.2 * k, t2.y + 0.25 * h * scale}, Point{base.x + 1.2 * k, b2.y - 0.6 * k},
        Point{base.x - 1.2 * k, b2.y - 0.6 * k}, Point{t2.x - 0.2 * k, t2.y + 0.25 * h * scale}};
    return out;
}

// In each list the first and last colours are equal, so a repeated gradient shows no seam.
const RefractPaletteColors& refractColors(PrismRefractPalette palette) {
    static const RefractPaletteColors kPrism{
        {0xFF5EA5E8, 0xFFB69BF6, 0xFFFFB4C8, 0xFFFFD28A, 0xFF8CF0C5, 0xFF5EA5E8},
        {0xFF2F7FD0, 0xFF7B5BE0, 0xFFD9467A, 0xFFC07A12, 0xFF1E9E6E, 0xFF2F7FD0},
        0xFFB69BF6,
        {0xFF5EA5E8, 0xFFFFB4C8},
        0xFFFFFFFF};
    static const RefractPaletteColors kEmber{
        {0xFFFF8A3D, 0xFFFFC46B, 0xFF9B6CFF, 0xFFEDE6D3, 0xFFE5482F, 0xFFFF8A3D},
        {0xFFD2601A, 0xFFB7791F, 0xFF6C3BD1, 0xFF7A6E5A, 0xFFC0392B, 0xFFD2601A},
        0xFFFF8A3D,
        {0xFFFFC46B, 0xFF9B6CFF},
        0xFFFFF1D6};
    return palette == PrismRefractPalette::prism ? kPrism : kEmber;
}

LinearGradientSpec refractTextGradient(PrismRefractPalette palette, bool dark, double left,
                                       double top, double bottom, double t) {
    const auto& colors =
        dark ? refractColors(palette).darkColors : refractColors(palette).lightColors;
    LinearGradientSpec g;
    // As t goes from 0 to 1 the gradient slides left by exactly one band.
    g.start = {left - kRefractBand * t, top};
    g.end = {left - kRefractBand * t + kRefractBand, bottom + 23.76};
    for (int i = 0; i < 6; ++i) {
        g.stops.push_back({0.2 * i, colors[i]});
    }
    return g;
}

std::optional<LinearGradientSpec> refractSheen(PrismRefractPalette palette, bool dark, double left,
                                               double top, double width, double bottom, double t) {
    if (t > 0.48) {
        return std::nullopt;
    }
    const double s = curves::easeInOutCubic(t / 0.48);
    // The centre travels from 40 before the left edge to 40 past the right: with left 0 and width
    // 200, from -40 to 240.
    const double x = left - 40 + (width + 80) * s;
    const Argb sheen = withOpacity(refractColors(palette).sheen, dark ? 0.95 : 0.60);
    return LinearGradientSpec{
        {x - 22, top}, {x + 22, bottom}, {{0, 0x00FFFFFF}, {0.5, sheen}, {1, 0x00FFFFFF}}};
}

FacetGeometry facetGeometry(double t, double side, Point c, bool dark) {
    FacetGeometry g;
    g.angle = t * 2 * kPi;
    g.pulse = 0.5 * std::sin(2 * g.angle) + 0.5;
    g.radius = side * (0.4 + 0.08 * g.pulse);
    const double r = g.radius;
    for (int i = 0; i < 8; ++i) {
        // The star makes a quarter turn per cycle, which maps its four points onto each other, so
        // t = 1 matches t = 0.
        const double ang = i * kPi / 4 + g.angle / 4 - kPi / 2;
        const double dist = i % 2 == 0 ? r : 0.3 * r;
        g.star[i] = {c.x + dist * std::cos(ang), c.y + dist * std::sin(ang)};
    }
    g.glowRadius = 1.1 * r;
    g.glowOpacity = (dark ? 0.22 : 0.16) * (0.6 + 0.4 * g.pulse);
    g.coreRadius = 0.21 * r;
    g.coreOpacity = 0.75 + 0.25 * g.pulse;
    for (int i = 0; i < 2; ++i) {
        // The two sparks sit half a turn apart and circle against the star's rotation, on an orbit
        // flattened to 0.7.
        const double e = i * kPi - g.angle;
        g.sparks[i] = {c.x + (r + 1.2) * std::cos(e), c.y + 0.7 * (r + 1.2) * std::sin(e)};
    }
    return g;
}

}  // namespace kestrova::design
