/*
 * Paints the animated Halloween layer over a zoomable scene: a moon, crackling links, ghosts and a
 * pumpkin formed from drifting points. The entry point at the end derives one clamped zoom `z` and
 * hands it to the helpers, which divide their sizes by it so that they keep their screen size
 * within the clamp. Nothing here applies the camera to the context, so it must already be in scene
 * coordinates. The helpers keep no state: a picture follows from the inputs alone, with the clock
 * driving all but the pumpkin, which has its own progress value.
 */
#include "features/festive/widgets/halloween_sky_painter.h"

#include <algorithm>
#include <cmath>

#include "design/color.h"
#include "design/widgets/cairo_effects.h"

namespace kestrova::festive {

namespace {

namespace cairo = design::cairo;
using Ctx = Cairo::RefPtr<Cairo::Context>;

void rgba(const Ctx& cr, design::Argb c, double opacity) {
    cairo::setColor(cr, design::withOpacity(c, std::clamp(opacity, 0.0, 1.0)));
}

void moon(const Ctx& cr, const HalloweenSkyInputs& in, double z) {
    const double t = in.clockSeconds;
    // One crossing takes 150 seconds, from 0.1 of the width before the left edge to 0.1 past the
    // right one, on a shallow arc. At t = 75, u is 0.5 and the moon stands at half the width and
    // 0.1 of the height.
    const double u = std::fmod(t, 150) / 150;
    const SkyPoint m = in.camera.toScene(
        {(1.2 * u - 0.1) * in.viewWidth, (0.2 - 0.1 * std::sin(M_PI * u)) * in.viewHeight});
    auto glow = Cairo::RadialGradient::create(m.x, m.y, 0, m.x, m.y, 64 / z);
    glow->add_color_stop_rgba(0, 0xE5 / 255.0, 0x48 / 255.0, 0x2F / 255.0, 0.3);
    glow->add_color_stop_rgba(1, 0xE5 / 255.0, 0x48 / 255.0, 0x2F / 255.0, 0);
    cr->set_source(glow);
    cr->begin_new_path();
    cr->arc(m.x, m.y, 64 / z, 0, 2 * M_PI);
    cr->fill();
    const double r = 19 / z;
    // The gradient's centre sits up and left of the disc's, which lights that side. The far rim
    // lies beyond the gradient's radius, where cairo carries on with the last, darkest stop.
    const double cx = m.x - 0.3 * r, cy = m.y - 0.3 * r;  // (-0.3, -0.3) of the box, radius 0.5
    auto disc = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, r);
    const design::Argb stops[3] = {0xFFF08A4B, 0xFFB8321F, 0xFF6E1710};
    const double at[3] = {0, 0.6, 1};
    for (int i = 0; i < 3; ++i) {
        const design::Rgba c = design::toRgba(stops[i]);
        disc->add_color_stop_rgba(at[i], c.r, c.g, c.b, 1);
    }
    cr->set_source(disc);
    cr->begin_new_path();
    cr->arc(m.x, m.y, r, 0, 2 * M_PI);
    cr->fill();
    cairo::setColor(cr, 0x33400A06);
    // Offset x, offset y and radius, in the same units as the disc's 19. The outermost reaches 9.9
    // + 2 = 11.9 from the centre, so they all stay on the disc.
    const double craters[3][3] = {{-6, 3, 4}, {5, -6, 2.6}, {7, 7, 2}};
    for (const auto& c : craters) {
        cr->begin_new_path();
        cr->arc(m.x + c[0] / z, m.y + c[1] / z, c[2] / z, 0, 2 * M_PI);
        cr->fill();
    }
}

void crackles(const Ctx& cr, const HalloweenSkyInputs& in, double z) {
    const double t = in.clockSeconds;
    int k = 0;
    for (const auto& [from, to] : in.links) {
        // Counted before any skip, so a link's rhythm depends on its place in `links` and not on
        // which others are drawn.
        ++k;
        // The high power turns the sine into a short flash about every 7 seconds: a sine of 0.9
        // leaves 0.23, and below about 0.78 the link is skipped. Without the max, the even
        // exponent would flash on the negative half too.
        const double s = std::pow(std::max(0.0, std::sin(2.1 * k + 0.9 * t)), 14);
        if (s < 0.03) {
            continue;
        }
        const auto fa = in.folderOfNote.find(from), fb = in.folderOfNote.find(to);
        const auto pa = in.nodePositions.find(from), pb = in.nodePositions.find(to);
        // Both ends need a position and the same folder. Equal positions are left out because the
        // length would be zero and the normal below a division by it.
        if (fa == in.folderOfNote.end() || fb == in.folderOfNote.end() ||
            fa->second != fb->second || pa == in.nodePositions.end() ||
            pb == in.nodePositions.end() || pa->second == pb->second) {
            continue;
        }
        const SkyPoint a = pa->second, b = pb->second;
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        const double nx = -dy / len, ny = dx / len;
        cr->begin_new_path();
        cr->move_to(a.x, a.y);
        for (int j = 1; j <= 24; ++j) {
            // The last sine is zero at the far end and the path starts at `a`, so the spark stays
            // tied to both notes while the middle swings by up to 3.2 / z.
            const double off =
                (3.2 / z) * s * std::sin(5 * M_PI * j / 24 + 40 * t) * std::sin(M_PI * j / 24);
            cr->line_to(a.x + dx * j / 24 + nx * off, a.y + dy * j / 24 + ny * off);
        }
        rgba(cr, 0xFF9B6CFF, 0.6 * s);
        cr->set_line_width((0.6 * s + 0.8) / z);
        cr->stroke();
    }
}

void ghosts(const Ctx& cr, const HalloweenSkyInputs& in, double z) {
    // One turn takes 24 seconds. The sines below use whole multiples of `phi`, so the motion
    // repeats without a jump; the index shifts the phase to keep the ghosts out of step.
    const double phi = 2 * M_PI * in.clockSeconds / 24;
    for (std::size_t i = 0; i < in.ghosts.size(); ++i) {
        const double fi = static_cast<double>(i);
        const SkyPoint p = in.ghosts[i].at;
        const SkyPoint h{p.x, p.y + (3 / z) * std::sin(2 * phi + fi)};
        // Flickers between 0.4 and 1, and scales the tail, glow and core together.
        const double k =
            0.55 + 0.3 * std::abs(std::sin(3 * fi + 7 * phi)) + 0.15 * std::sin(17 * phi + fi);
        const double tail = 26 / z;
        // The box reaches 10 / z to both sides, leaving room for blur around a tail that sways by
        // 4 / z and is 2.2 / z thick. Dividing the blur by `z` and multiplying by the zoom cancel
        // out for zooms from 0.05 to 18.
        cairo::paintBlurred(cr, {h.x - 10 / z, h.y - 2 / z, 20 / z, tail + 4 / z},
                            1.2 / z * in.camera.zoom, [&](const Ctx& c) {
                                c->begin_new_path();
                                c->move_to(h.x, h.y);
                                for (int j = 1; j <= 10; ++j) {
                                    c->line_to(h.x - (4 / z) * std::sin(0.6 * j + 4 * phi + fi),
                                               h.y + tail * j / 10);
                                }
                                auto grad =
                                    Cairo::LinearGradient::create(h.x, h.y, h.x, h.y + tail);
                                grad->add_color_stop_rgba(0, 0xCF / 255.0, 0xE8 / 255.0, 1,
                                                          std::clamp(0.6 * k, 0.0, 1.0));
                                grad->add_color_stop_rgba(1, 0xCF / 255.0, 0xE8 / 255.0, 1, 0);
                                c->set_source(grad);
                                c->set_line_width(2.2 / z);
                                c->set_line_cap(Cairo::LINE_CAP_ROUND);
                                c->stroke();
                            });
        cairo::paintBlurred(cr, {h.x - 12 / z, h.y - 12 / z, 24 / z, 24 / z},
                            4 / z * in.camera.zoom, [&](const Ctx& c) {
                                c->begin_new_path();
                                c->arc(h.x, h.y, 11 / z, 0, 2 * M_PI);
                                rgba(c, 0xFFCFE8FF, 0.3 * k);
                                c->fill();
                            });
        cr->begin_new_path();
        cr->arc(h.x, h.y, 2.8 / z, 0, 2 * M_PI);
        rgba(cr, 0xFFE6F3FF, k);
        cr->fill();
    }
}

void pumpkin(const Ctx& cr, const HalloweenSkyInputs& in, double z) {
    const double a = pumpkinEnvelope(in.pumpkinValue);
    // Below 41 anchors nothing is drawn, since the loop pairs anchor i with outline point i; the
    // order of the anchors therefore decides which one moves where.
    if (a <= 0 || in.anchors.size() < 41) {
        return;
    }
    const SkyPoint mid = in.camera.toScene({in.viewWidth / 2, in.viewHeight / 2});
    // For an 800 by 600 view at zoom 1 the outline's unit is 0.26 * 600 = 156.
    const double size = 0.26 * std::min(in.viewWidth, in.viewHeight) / z;
    std::vector<SkyPoint> drawn;
    for (std::size_t i = 0; i < 41; ++i) {
        const SkyPoint target{mid.x + pumpkinPoints()[i].x * size,
                              mid.y + pumpkinPoints()[i].y * size};
        // Blends from the anchor at a = 0 to the outline at a = 1, so the points gather and drift
        // back as the envelope rises and falls.
        drawn.push_back({in.anchors[i].x + (target.x - in.anchors[i].x) * a,
                         in.anchors[i].y + (target.y - in.anchors[i].y) * a});
    }
    if (a > 0.7) {
        cr->begin_new_path();
        for (const auto& [i, j] : pumpkinLines()) {
            cr->move_to(drawn[static_cast<std::size_t>(i)].x, drawn[static_cast<std::size_t>(i)].y);
            cr->line_to(drawn[static_cast<std::size_t>(j)].x, drawn[static_cast<std::size_t>(j)].y);
        }
        // Starts from zero at the threshold so that the lines don't pop in: a = 0.85 gives 0.25, a
        // = 1 gives 0.5.
        rgba(cr, 0xFFFF8A3D, (a - 0.7) * 0.5 / 0.3);
        cr->set_line_width(1.2 / z);
        cr->stroke();
    }
    const design::Argb c = design::lerpColor(0xFFF3EDE2, 0xFFFF8A3D, a);
    for (const SkyPoint& p : drawn) {
        cairo::paintBlurred(cr, {p.x - 8 / z, p.y - 8 / z, 16 / z, 16 / z}, 3 / z * in.camera.zoom,
                            [&](const Ctx& g) {
                                g->begin_new_path();
                                g->arc(p.x, p.y, 7 / z, 0, 2 * M_PI);
                                rgba(g, c, 0.25 * a);
                                g->fill();
                            });
        cr->begin_new_path();
        cr->arc(p.x, p.y, 2.4 / z, 0, 2 * M_PI);
        rgba(cr, c, a);
        cr->fill();
    }
}

}  // namespace

void paintHalloweenSky(const Ctx& cr, const HalloweenSkyInputs& in) {
    // The lower bound keeps the divisions by `z` away from zero, and the absolute value keeps
    // radii and line widths positive.
    const double z = std::clamp(std::abs(in.camera.zoom), 0.05, 18.0);
    cr->save();
    if (in.ghostsActive) {
        moon(cr, in, z);
        crackles(cr, in, z);
        ghosts(cr, in, z);
    }
    // Outside the ghosts' switch, as its own envelope decides whether it shows, and last, so that
    // it lies over the rest.
    pumpkin(cr, in, z);
    cr->restore();
}

}  // namespace kestrova::festive
