/*
 * Paints the prism marks and surfaces with Cairo from sizes and animation values passed in, and
 * keeps no state between calls. Geometry and timing come from helpers such as facetGeometry,
 * flameOutline and absorbFrame; the code here turns their numbers into paths, gradients and blurs,
 * with glows laid down before the brighter shapes over them. The marks work between save and
 * restore, whereas insetEdges and the border in anodizedSurface leave their source, and the border
 * its line width, set on the caller's context.
 */
#include "design/widgets/prism_painters.h"

#include <cmath>
#include <numbers>

#include "design/motion/easing.h"
#include "design/prism/prism_tokens.h"
#include "design/widgets/cairo_effects.h"

namespace kestrova::design::painters {

namespace {

constexpr double kPi = std::numbers::pi;

// Spaces the six colours evenly at 0, 0.2 and so on up to 1.0. In a sweep gradient the two ends
// meet, so the seam vanishes just when the sixth colour equals the first.
Gradient closedStops(const std::array<Argb, 6>& colors) {
    Gradient g;
    for (int i = 0; i < 6; ++i) {
        g.push_back({0.2 * i, colors[i]});
    }
    return g;
}

// Scales one colour's opacity stop by stop: alpha 0.5 with alphas 0, 1, 1, 0 gives 0, 0.5, 0.5, 0.
// alphas needs at least as many entries as offsets, since the loop counts offsets and indexes
// both.
Gradient fade(Argb color, double alpha, const std::vector<double>& offsets,
              const std::vector<double>& alphas) {
    Gradient g;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        g.push_back({offsets[i], withOpacity(color, alpha * alphas[i])});
    }
    return g;
}

}  // namespace

void prismRing(const Cairo::RefPtr<Cairo::Context>& cr, double size, double turn,
               double strokeWidth) {
    const double c = size / 2;
    cr->save();
    cr->set_line_width(strokeWidth);
    // The radius gives up half the line width so the stroke's outer edge stays in the box: size 11
    // with a stroke of 2 gives radius 4.5, covering 3.5 to 5.5.
    cr->arc(c, c, c - strokeWidth / 2, 0, 2 * kPi);
    // turn counts whole revolutions, so 0.25 is a quarter turn. Cairo's angle 0 points right,
    // which makes -kPi / 2 the top.
    cr->set_source(
        cairo::sweepGradient(c, c, c, prism::closedSpectrum(), -kPi / 2, turn * 2 * kPi));
    cr->stroke();
    cr->restore();
}

void prismRingDot(const Cairo::RefPtr<Cairo::Context>& cr, double d, double turn,
                  double ringWidth) {
    const double c = d / 2;
    cr->save();
    cr->arc(c, c, c, 0, 2 * kPi);
    cr->set_source(
        cairo::sweepGradient(c, c, c, prism::closedSpectrum(), -kPi / 2, turn * 2 * kPi));
    cr->fill();
    // An opaque disc over the coloured one leaves the ring: d 10 with ringWidth 2 gives a dark
    // centre of radius 3. What lies behind the dot does not show through its middle.
    cr->arc(c, c, c - ringWidth, 0, 2 * kPi);
    cairo::setColor(cr, 0xFF11151A);
    cr->fill();
    cr->restore();
}

void prismFacet(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, double t,
                bool dark, PrismRefractPalette palette) {
    // The shorter side sets the scale, so the mark stays centred and undistorted in an oblong box.
    const double side = std::min(width, height);
    const Point c{width / 2, height / 2};
    const FacetGeometry g = facetGeometry(t, side, c, dark);
    const RefractPaletteColors& colors = refractColors(palette);
    cr->save();
    cairo::paintBlurred(
        cr, {c.x - g.glowRadius, c.y - g.glowRadius, 2 * g.glowRadius, 2 * g.glowRadius}, 2.5,
        [&](const Cairo::RefPtr<Cairo::Context>& b) {
            cairo::setColor(b, withOpacity(colors.glow, g.glowOpacity));
            b->arc(c.x, c.y, g.glowRadius, 0, 2 * kPi);
            b->fill();
        });
    cr->move_to(g.star[0].x, g.star[0].y);
    for (int i = 1; i < 8; ++i) {
        cr->line_to(g.star[i].x, g.star[i].y);
    }
    cr->close_path();
    cr->set_source(cairo::sweepGradient(c.x, c.y, g.radius,
                                        closedStops(dark ? colors.darkColors : colors.lightColors),
                                        0, g.angle));
    cr->fill();
    cairo::setColor(cr, withOpacity(dark ? kWhite : 0xFFFDFBFF, g.coreOpacity));
    cr->arc(c.x, c.y, g.coreRadius, 0, 2 * kPi);
    cr->fill();
    for (int i = 0; i < 2; ++i) {
        cairo::setColor(cr, withOpacity(colors.sparks[i], dark ? 0.9 : 1.0));
        cr->arc(g.sparks[i].x, g.sparks[i].y, 0.85, 0, 2 * kPi);
        cr->fill();
    }
    cr->restore();
}

void prismFlame(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double phase,
                bool dark) {
    // Traces the outline from tip to base and back as two Bézier curves. The path is left for the
    // fill that follows, which also clears it before the next trace.
    auto path = [&](double scale) {
        const FlameOutline f = flameOutline(phase, w, h, scale);
        cr->move_to(f.tip.x, f.tip.y);
        cr->curve_to(f.controls[0].x, f.controls[0].y, f.controls[1].x, f.controls[1].y, f.base.x,
                     f.base.y);
        cr->curve_to(f.controls[2].x, f.controls[2].y, f.controls[3].x, f.controls[3].y, f.tip.x,
                     f.tip.y);
        cr->close_path();
    };
    cr->save();
    cr->rectangle(0, 0, w, h);
    cr->clip();
    // The glow is a circle of diameter w centred at 0.67 of the height. With w 12 and h 16 it
    // reaches from 4.72 to 16.72, so the clip above trims its foot.
    cairo::paintBlurred(cr, {0, 0.67 * h - w / 2, w, w}, 3,
                        [&](const Cairo::RefPtr<Cairo::Context>& b) {
                            cairo::setColor(b, withOpacity(0xFFFF8A3D, dark ? 0.3 : 0.18));
                            b->arc(w / 2, 0.67 * h, w / 2, 0, 2 * kPi);
                            b->fill();
                        });
    path(1.0);
    const Gradient body = dark ? Gradient{{0, 0xFFE5482F}, {0.5, 0xFFFF8A3D}, {1, 0xFFFFC46B}}
                               : Gradient{{0, 0xFFC0392B}, {0.5, 0xFFD2601A}, {1, 0xFFE8A23A}};
    cr->set_source(cairo::linearGradient(0, h, 0, 0, body));
    cr->fill();
    path(0.5);
    cairo::setColor(cr, withOpacity(0xFFFFF1D6, 0.9));
    cr->fill();
    cr->restore();
}

void prismAbsorbDispersion(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h,
                           double progress, Brightness brightness) {
    const AbsorbFrame f = absorbFrame(progress, w, h);
    if (!f.visible) {
        return;
    }
    const bool dark = brightness == Brightness::dark;
    const auto spectrum = prismSpectrumColors(brightness);
    const int n = static_cast<int>(spectrum.size());
    const Argb core = dark ? kWhite : 0xFF5B3FC4;
    const double cx = w / 2, cy = h / 2;
    // Used for the halo's rotation alone, which covers 0.8 of a revolution as progress goes from 0
    // to 1; absorbFrame gets the progress as given.
    const double a = std::clamp(progress, 0.0, 1.0);
    cr->save();
    cr->rectangle(0, 0, w, h);
    cr->clip();
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    if (f.halfLength > 0.5) {
        const double x0 = cx - f.halfLength, x1 = cx + f.halfLength;
        const double g = f.beamAlpha;
        Gradient glow{{0, withOpacity(spectrum[0], 0)}};
        for (int i = 0; i < n; ++i) {
            // The colours sit strictly between the transparent ends: five of them fall at 1/6 to
            // 5/6.
            glow.push_back(
                {(i + 1.0) / (n + 1), withOpacity(spectrum[i], (dark ? 0.16 : 0.12) * g)});
        }
        glow.push_back({1, withOpacity(spectrum[n - 1], 0)});
        cairo::paintBlurred(cr, {x0 - 4, cy - 4, x1 - x0 + 8, 8}, 6,
                            [&](const Cairo::RefPtr<Cairo::Context>& b) {
                                b->set_line_cap(Cairo::LINE_CAP_ROUND);
                                b->set_line_width(8);
                                b->move_to(x0, cy);
                                b->line_to(x1, cy);
                                b->set_source(cairo::linearGradient(x0, 0, x1, 0, glow));
                                b->stroke();
                            });
        const std::vector<double> taperStops{0, 0.18, 0.82, 1};
        const std::vector<double> taperAlphas{0, 1, 1, 0};
        for (int i = 0; i < n; ++i) {
            // The lines gather on the centre as convergence goes from 0 to 1. With five colours
            // the first starts 9 above cy, is 4.5 above it at 0.5 and lies on it at 1.
            const double y = cy + 4.5 * (1 - f.convergence) * (i - (n - 1) / 2.0);
            cr->set_line_width(1);
            cr->move_to(x0, y);
            cr->line_to(x1, y);
            cr->set_source(
                cairo::linearGradient(x0, 0, x1, 0,
                                      fade(spectrum[i], (0.35 + 0.35 * (1 - f.convergence)) * g,
                                           taperStops, taperAlphas)));
            cr->stroke();
        }
        // The core line takes over as the coloured ones close in: it is invisible at convergence 0
        // and widens from 1 to 1.5 while they dim to half.
        cr->set_line_width(1 + 0.5 * f.convergence);
        cr->move_to(x0, cy);
        cr->line_to(x1, cy);
        cr->set_source(cairo::linearGradient(
            x0, 0, x1, 0,
            fade(core, (dark ? 0.8 : 0.6) * g * f.convergence, taperStops, taperAlphas)));
        cr->stroke();
    }
    if (f.burst > 0) {
        const double s = f.burst;
        const double e = 6 * s + 3;
        const double r = 1.6 * e;
        Gradient halo;
        const std::array<double, 6> stops{0.0, 0.22, 0.42, 0.58, 0.76, 1.0};
        // The extra step wraps to the first colour, so the sweep closes. stops holds six offsets,
        // so the spectrum may have at most five colours, and with exactly five the last offset is
        // 1.0.
        for (int i = 0; i <= n; ++i) {
            const Argb c = spectrum[i % n];
            halo.push_back({stops[i], withOpacity(c, opacityOf(c) * (dark ? 0.28 : 0.22) * s)});
        }
        cairo::paintBlurred(
            cr, {cx - r, cy - r, 2 * r, 2 * r}, 0.7 * e,
            [&](const Cairo::RefPtr<Cairo::Context>& b) {
                b->arc(cx, cy, r, 0, 2 * kPi);
                b->set_source(cairo::sweepGradient(cx, cy, r, halo, -kPi / 2, a * 0.8 * 2 * kPi));
                b->fill();
            });
        cairo::paintBlurred(cr, {cx - 0.45 * e, cy - 0.45 * e, 0.9 * e, 0.9 * e}, 0.3 * e,
                            [&](const Cairo::RefPtr<Cairo::Context>& b) {
                                cairo::setColor(b, withOpacity(core, (dark ? 0.7 : 0.5) * s));
                                b->arc(cx, cy, 0.45 * e, 0, 2 * kPi);
                                b->fill();
                            });
    }
    cr->restore();
}

// The two strips are one unit high and have square ends, so a caller with rounded corners has to
// clip first, as PrismActionButton's on_draw does.
void insetEdges(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, Argb highlight,
                Argb shadow) {
    cr->rectangle(0, 0, w, 1);
    cr->set_source(cairo::linearGradient(0, 0, 0, 1, {{0, highlight}, {1, 0x00FFFFFF}}));
    cr->fill();
    cr->rectangle(0, h - 1, w, 1);
    cr->set_source(cairo::linearGradient(0, h - 1, 0, h, {{0, withAlpha(shadow, 0)}, {1, shadow}}));
    cr->fill();
}

void anodizedSurface(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double radius) {
    // No drop shadow: the face fills the view, and a shadow cut off at the view's edges would
    // show only as a square backing in the corners around the rounded face.
    cr->save();
    cairo::roundedRect(cr, 0, 0, w, h, radius);
    cr->set_source(cairo::linearGradient(0, 0, 0, h, {{0, 0xFF1A1F26}, {1, 0xFF0C0F13}}));
    cr->fill();
    cr->restore();
    // Inset by half the line width, so the hairline covers the outermost pixel row and is not cut
    // in half at the view's edge.
    cairo::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, radius);
    cairo::setColor(cr, PrismColors::hairlineRing);
    cr->set_line_width(1);
    cr->stroke();
}

}  // namespace kestrova::design::painters
