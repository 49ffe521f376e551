// The drawing of SleekTaskCheckbox, kept apart from its state handling.
#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/sleek_task_checkbox.h"
#include "design/widgets/task_checkbox_geometry.h"

namespace kestrova::design {
namespace {

namespace dc = design::cairo;

// Grows the box by ring.grow on every side: side 20 with grow 3 strokes a 26 by 26 box that starts
// at x - 3.
void strokeRing(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double side,
                const PulseRing& ring, Argb accent) {
    dc::roundedRect(cr, x - ring.grow, y - ring.grow, side + 2 * ring.grow, side + 2 * ring.grow,
                    ring.radius);
    // The ring's opacity multiplies the accent's own alpha, so a translucent accent never gives a
    // ring stronger than itself at ring opacities up to 1.
    dc::setColor(cr, design::withOpacity(accent, design::opacityOf(accent) * ring.opacity));
    cr->set_line_width(std::max(ring.strokeWidth, 0.0));
    cr->stroke();
}

void paintSweep(const Cairo::RefPtr<Cairo::Context>& cr, double side, double radius, double t,
                Argb accent) {
    // An empty band means there is nothing to draw at this t.
    const std::optional<SweepBand> band = checkboxSweepBand(t, side, side);
    if (!band) {
        return;
    }
    cr->save();
    dc::roundedRect(cr, 0, 0, side, side, radius);
    cr->clip();
    // The shift and tilt come after the clip, so the clip stays upright while the band leans about
    // 12.6 degrees counterclockwise. Moving them above the clip would tilt the box outline as
    // well.
    cr->translate(0.13 * side, 0);
    cr->rotate(-0.22);
    auto gradient = Cairo::LinearGradient::create(band->left, band->top, band->left + band->width,
                                                  band->top + band->height);
    auto stop = [&](double offset, Argb c) {
        const design::Rgba v = design::toRgba(c);
        gradient->add_color_stop_rgba(offset, v.r, v.g, v.b, v.a);
    };
    // Both ends are the accent at zero opacity, so the band fades out without a hard edge around
    // its white centre.
    stop(0, design::withOpacity(accent, 0));
    stop(0.34, design::withOpacity(accent, 0.08));
    stop(0.5, design::withOpacity(design::kWhite, 0.34));
    stop(0.66, design::withOpacity(accent, 0.08));
    stop(1, design::withOpacity(accent, 0));
    cr->set_source(gradient);
    cr->rectangle(band->left, band->top, band->width, band->height);
    cr->fill();
    cr->restore();
}

void tracePath(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<CheckPoint>& path) {
    // Needs a non-empty path, which paintMark makes sure of before it calls.
    cr->move_to(path.front().x, path.front().y);
    for (std::size_t i = 1; i < path.size(); ++i) {
        cr->line_to(path[i].x, path[i].y);
    }
}

// Draws the mark twice along one path: first a blurred stroke 1.1 wider as the glow, then the
// crisp stroke on top. A path of fewer than two points has no segment to stroke and draws nothing.
void paintMark(const Cairo::RefPtr<Cairo::Context>& cr, double side, double c, Argb color,
               double strokeWidth) {
    const std::vector<CheckPoint> path = checkMarkPath(c, side, side);
    if (path.size() < 2) {
        return;
    }
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    // The blurred area reaches 2 beyond the box on each side: side 20 gives a 24 by 24 area from
    // -2. The caller's clip still cuts the glow at the box.
    dc::paintBlurred(cr, {-2, -2, side + 4, side + 4}, 1.2,
                     [&](const Cairo::RefPtr<Cairo::Context>& g) {
                         // Cap and join are set on g too, since the glow is stroked through the
                         // context handed to the callback.
                         g->set_line_cap(Cairo::LINE_CAP_ROUND);
                         g->set_line_join(Cairo::LINE_JOIN_ROUND);
                         tracePath(g, path);
                         dc::setColor(g, design::withOpacity(color, checkMarkGlowOpacity(c)));
                         g->set_line_width(strokeWidth + 1.1);
                         g->stroke();
                     });
    tracePath(cr, path);
    dc::setColor(cr, design::withOpacity(color, checkMarkOpacity(c)));
    cr->set_line_width(strokeWidth);
    cr->stroke();
}

}  // namespace

// Paints back to front: pulse rings, glow, hover halo, gradient fill, border, then the sweep and
// the mark inside a clip. The rings and shadows come before that clip because they reach outside
// the box.
void paintSleekTaskCheckbox(const Cairo::RefPtr<Cairo::Context>& cr,
                            const SleekTaskCheckboxSettings& s, double x, double y,
                            const SleekCheckboxFrame& f) {
    const double side = s.size;
    const double c = checkboxEase(f.check);
    const double p = checkboxEase(f.pulse.value_or(0));
    // A full press shrinks the box to 0.92 of its size.
    const double scale = 1 - 0.08 * design::curves::easeOutCubic(f.press);

    cr->save();
    // Moves the origin to the box's centre, scales, and moves it back, so the box shrinks about
    // its middle. With side 20 and scale 0.92 each edge moves in by 0.8. All that follows draws
    // with the box's corner at 0, 0.
    cr->translate(x + side / 2, y + side / 2);
    cr->scale(scale, scale);
    cr->translate(-side / 2, -side / 2);

    // The rings take the raw pulse value, while the glow below takes the eased p.
    if (f.pulse) {
        if (const auto rings = checkboxPulseRings(*f.pulse, s.borderRadius)) {
            strokeRing(cr, 0, 0, side, rings->inner, s.color);
            strokeRing(cr, 0, 0, side, rings->outer, s.color);
        }
    }

    const CheckboxGlow glow = checkboxGlow(c, p);
    if (glow.opacity > 0) {
        dc::boxShadow(cr, 0, 0, side, side, s.borderRadius,
                      design::withOpacity(s.color, glow.opacity), 0, 0, glow.blur, glow.spread);
    }
    if (s.enableHover && f.hovered) {
        dc::boxShadow(cr, 0, 0, side, side, s.borderRadius, checkboxHaloColor(s.color), 0, 0, 14,
                      0.9);
    }

    const CheckboxFill fill = checkboxFill(s.color, c);
    auto gradient = Cairo::LinearGradient::create(0, 0, side, side);
    const design::Rgba from = design::toRgba(fill.from);
    const design::Rgba to = design::toRgba(fill.to);
    gradient->add_color_stop_rgba(0, from.r, from.g, from.b, from.a);
    gradient->add_color_stop_rgba(1, to.r, to.g, to.b, to.a);
    dc::roundedRect(cr, 0, 0, side, side, s.borderRadius);
    cr->set_source(gradient);
    cr->fill();

    const Argb unchecked = s.uncheckedBorderColor.value_or(defaultUncheckedBorder(s.color));
    const Argb checked = s.checkedBorderColor.value_or(defaultCheckedBorder(s.color));
    // A stroke lies half on each side of its path, so insetting by half keeps the border within
    // the box: side 20 and width 2 give a path from 1 to 19 and ink from 0 to 20. The radius
    // shrinks by the same half to stay concentric.
    const double half = s.borderWidth / 2;
    dc::roundedRect(cr, half, half, side - s.borderWidth, side - s.borderWidth,
                    std::max(s.borderRadius - half, 0.0));
    dc::setColor(cr, checkboxBorderColor(unchecked, checked, c));
    cr->set_line_width(s.borderWidth);
    cr->stroke();

    cr->save();
    dc::roundedRect(cr, 0, 0, side, side, std::max(s.borderRadius - 1, 0.0));
    cr->clip();
    // The sweep goes first so that the mark stays readable on top of it.
    if (f.sweep) {
        paintSweep(cr, side, s.borderRadius, *f.sweep, s.color);
    }
    paintMark(cr, side, c, sleekCheckboxMarkColor(s), checkMarkStrokeWidth(side));
    cr->restore();

    cr->restore();
}

bool SleekTaskCheckbox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The offset comes from the width and serves for y too: width 30 and size 20 leave 5 at the
    // left and 5 at the top.
    const double o = (get_allocated_width() - settings_.size) / 2;
    SleekCheckboxFrame frame;
    frame.check = checkProgress();
    // Pulse and sweep stay empty unless they are running, and the painter then skips the rings and
    // the band.
    if (pulse_.isAnimating()) {
        frame.pulse = pulse_.value();
    }
    if (sweep_.isAnimating()) {
        frame.sweep = sweep_.value();
    }
    frame.press = press_.value();
    frame.hovered = hovered_;
    paintSleekTaskCheckbox(cr, settings_, o, o, frame);
    return true;
}

}  // namespace kestrova::design
