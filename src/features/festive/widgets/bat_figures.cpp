/*
 * Draws the bats and the fig as cairo paths scaled to the box a host passes. Each paint method
 * saves the context, starts a fresh path and gathers a silhouette; for the bats sheenFill then
 * colours it and uses the path up, and eyes, bones and paws go on top. Cairo's save and restore
 * don't cover the current path, so each step has to begin without leftovers from the one before.
 */
#include "features/festive/widgets/bat_figures.h"

#include <algorithm>
#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "features/festive/figure_geometry.h"

namespace kestrova::festive {

namespace {

namespace cairo = design::cairo;

// Cairo has only cubic curves, so the quadratic control point becomes two cubic ones, each two
// thirds of the way from an end to it. From (0, 0) through (3, 3) to (6, 0) they are (2, 2) and
// (4, 2). The start is the context's current point, so a move_to or another segment must come
// first.
void quadTo(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double x, double y) {
    double x0 = 0, y0 = 0;
    cr->get_current_point(x0, y0);
    cr->curve_to(x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x),
                 y + 2.0 / 3 * (cy - y), x, y);
}

// Adds an ellipse of full width w and height h to the path. Points are transformed as they are
// added, so restoring the matrix here keeps the shape and leaves later line widths even. Neither w
// nor h may be 0, as cairo rejects a scale that can't be inverted.
void oval(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double w, double h) {
    cr->save();
    cr->translate(cx, cy);
    cr->scale(w / 2, h / 2);
    cr->move_to(1, 0);
    cr->arc(0, 0, 1, 0, 2 * M_PI);
    cr->restore();
}

void circle(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double r) {
    // Starting at the arc's first point keeps cairo from joining the circle to the previous figure
    // with a line.
    cr->move_to(cx + r, cy);
    cr->arc(cx, cy, r, 0, 2 * M_PI);
}

void triangle(const Cairo::RefPtr<Cairo::Context>& cr, double ax, double ay, double bx, double by,
              double cx, double cy) {
    cr->move_to(ax, ay);
    cr->line_to(bx, by);
    cr->line_to(cx, cy);
    cr->close_path();
}

design::Argb boneColor(design::Argb color, std::optional<design::Argb> custom, double t) {
    return design::lerpColor(color, custom.value_or(0xFFFFFFFF), t);
}

void line(const Cairo::RefPtr<Cairo::Context>& cr, double x0, double y0, double x1, double y1) {
    cr->move_to(x0, y0);
    cr->line_to(x1, y1);
}

}  // namespace

void sheenFill(const Cairo::RefPtr<Cairo::Context>& cr, double x0, double y0, double x1, double y1,
               design::Argb color, std::optional<design::Argb> customColor, double rim) {
    cairo::setColor(cr, color);
    // Without a custom colour the plain fill ends the job and clears the path; otherwise
    // fill_preserve keeps it for the sheen and the rim, and the final stroke clears it.
    if (!customColor) {
        cr->fill();
        return;
    }
    cr->fill_preserve();
    auto sheen = Cairo::LinearGradient::create(x0, y0, x1, y1);
    const double stops[4][2] = {{0, 0.15}, {0.38, 0.65}, {0.62, 0.1}, {1, 0.45}};
    const design::Rgba c = design::toRgba(*customColor);
    for (const auto& s : stops) {
        sheen->add_color_stop_rgba(s[0], c.r, c.g, c.b, s[1]);
    }
    cr->set_source(sheen);
    cr->fill_preserve();
    cairo::setColor(cr, design::withOpacity(design::lerpColor(*customColor, 0xFFFFFFFF, 0.2), 0.7));
    cr->set_line_width(rim);
    cr->stroke();
}

void batEyes(const Cairo::RefPtr<Cairo::Context>& cr, design::Argb color, bool closed, double width,
             double y, double d, double radius) {
    cairo::setColor(cr, color);
    for (const double x : {width / 2 - d, width / 2 + d}) {
        if (closed) {
            cr->set_line_cap(Cairo::LINE_CAP_ROUND);
            cr->set_line_width(0.7 * radius);
            line(cr, x - radius, y, x + radius, y);
            cr->stroke();
        } else {
            circle(cr, x, y, radius);
            cr->fill();
        }
    }
}

void FlyingBatPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const {
    cr->save();
    cr->translate(w / 2, h / 2);
    // One unit is the box's width on both axes, so the wing tips at ±0.5 touch its sides and the
    // height only sets the centre. The rim is in these units too: 0.012 on a 60 wide bat is 0.72.
    cr->scale(w, w);
    const WingEdges edges = flyingBatWings(flap);
    const double e = edges.tip;
    const double g = edges.trailing;
    cr->begin_new_path();
    // s mirrors the wing about the vertical axis; flap reaches the curves only through e and g.
    for (const double s : {-1.0, 1.0}) {
        cr->move_to(0.05 * s, -0.06);
        quadTo(cr, 0.26 * s, e - 0.06, 0.5 * s, e);
        quadTo(cr, 0.44 * s, (e + g) / 2, 0.4 * s, g);
        quadTo(cr, 0.34 * s, g - 0.05, 0.28 * s, g + 0.01);
        quadTo(cr, 0.22 * s, g - 0.04, 0.16 * s, g + 0.04);
        quadTo(cr, 0.11 * s, g, 0.05 * s, 0.07);
        cr->close_path();
    }
    oval(cr, 0, 0.01, 0.13, 0.2);
    circle(cr, 0, -0.1, 0.055);
    for (const double s : {-1.0, 1.0}) {
        triangle(cr, 0.05 * s, -0.12, 0.035 * s, -0.2, 0.015 * s, -0.135);
    }
    sheenFill(cr, -0.5, -0.4, 0.5, 0.2, color, customColor, 0.012);
    cairo::setColor(cr, batEyeColor(customColor));
    for (const double s : {-1.0, 1.0}) {
        circle(cr, 0.02 * s, -0.105, 0.011);
        cr->fill();
    }
    cr->restore();
}

void HangingBatPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const {
    cr->save();
    cr->begin_new_path();
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cairo::setColor(cr, color);
    cr->set_line_width(0.05 * w);
    line(cr, 0.42 * w, 0, 0.46 * w, 0.1 * h);
    line(cr, 0.58 * w, 0, 0.54 * w, 0.1 * h);
    cr->stroke();

    if (stretch > 0) {
        const double f = std::clamp(stretch, 0.0, 1.0);
        // c carries the side in its sign, so x(k) measures outward from the middle: x(0.26) is
        // 0.76 w on the right and 0.24 w on the left.
        const double c = stretchRight ? w : -w;
        const auto x = [&](double k) { return 0.5 * w + k * c; };
        const double sx = x(0.26), sy = 0.6 * h;
        const double ax = x(0.12), ay = 0.08 * h;
        const double rx = x(0.3 + 0.55 * f), ry = (0.6 + 0.04 * f) * h;
        // Fully open, the first tip is at 0.5 w + 1.25 w = 1.75 w on the right, so the wing
        // reaches well outside the box and needs room there.
        const double p[3][2] = {{x(0.3 + 0.95 * f), (0.56 + 0.1 * f) * h},
                                {x(0.3 + 0.8 * f), (0.36 + 0.02 * f) * h},
                                {x(0.3 + 0.5 * f), (0.2 - 0.02 * f) * h}};
        cr->move_to(sx, sy);
        quadTo(cr, rx, ry + 0.03 * h * f, p[0][0], p[0][1]);
        const double chain[4][2] = {
            {p[0][0], p[0][1]}, {p[1][0], p[1][1]}, {p[2][0], p[2][1]}, {ax, ay}};
        for (int i = 0; i < 3; ++i) {
            // Each control point is the middle of two neighbouring points pulled towards the body
            // and down, which scallops the wing's edge; the pull grows with f.
            const double mx = (chain[i][0] + chain[i + 1][0]) / 2 - 0.09 * c * f;
            const double my = (chain[i][1] + chain[i + 1][1]) / 2 + 0.09 * h * f;
            quadTo(cr, mx, my, chain[i + 1][0], chain[i + 1][1]);
        }
        cr->close_path();
        double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
        cr->get_path_extents(bx0, by0, bx1, by1);
        sheenFill(cr, bx0, by0, bx1, by1, color, customColor, 0.03 * w);
        cairo::setColor(cr, boneColor(color, customColor, 0.22));
        cr->set_line_width(0.025 * w);
        line(cr, sx, sy, rx, ry);
        for (const auto& tip : p) {
            line(cr, rx, ry, tip[0], tip[1]);
        }
        cr->stroke();
    }

    cr->move_to(0.5 * w, 0.06 * h);
    cr->curve_to(0.92 * w, 0.12 * h, 0.9 * w, 0.62 * h, 0.5 * w, 0.78 * h);
    cr->curve_to(0.1 * w, 0.62 * h, 0.08 * w, 0.12 * h, 0.5 * w, 0.06 * h);
    cr->close_path();
    circle(cr, 0.5 * w, 0.8 * h, 0.17 * w);
    triangle(cr, 0.36 * w, 0.84 * h, 0.33 * w, h, 0.45 * w, 0.9 * h);
    triangle(cr, 0.64 * w, 0.84 * h, 0.67 * w, h, 0.55 * w, 0.9 * h);
    sheenFill(cr, 0, 0, w, h, color, customColor);

    cairo::setColor(cr, boneColor(color, customColor, 0.2));
    cr->set_line_width(0.025 * w);
    line(cr, 0.5 * w, 0.12 * h, 0.32 * w, 0.6 * h);
    line(cr, 0.5 * w, 0.12 * h, 0.68 * w, 0.6 * h);
    cr->stroke();

    const design::Argb eyes = batEyeColor(customColor);
    if (happy) {
        cairo::setColor(cr, eyes);
        cr->set_line_width(0.03 * w);
        for (const double cx : {0.43 * w, 0.57 * w}) {
            // The sweep from 0 to pi runs through the bottom, since y grows downwards: for the
            // upside-down bat these are eyes arched in a smile. The return below leaves out the
            // yawn and the ordinary eyes.
            cr->begin_new_sub_path();
            cr->arc(cx, 0.77 * h, 0.05 * w, 0, M_PI);
            cr->stroke();
        }
        cr->restore();
        return;
    }
    // The guard also keeps the mouth's height above 0, which oval needs.
    if (yawn > 0) {
        const double m = std::clamp(yawn, 0.0, 1.0);
        const double mw = (0.1 + 0.08 * m) * w;
        const double mh = 0.075 * h * m;
        const double cx = 0.5 * w, cy = 0.705 * h;
        oval(cr, cx, cy, mw, mh);
        cairo::setColor(cr, 0xFF3A1622);
        cr->fill();
        oval(cr, cx, cy + 0.15 * mh, mw / 2, 0.4 * mh);
        cairo::setColor(cr, 0xFFE77F98);
        cr->fill();
        // The head hangs upside down, so the mouth is above the eyes on screen and the fangs rise
        // from its lower edge, the one nearest the eyes.
        const double base = cy + mh / 2 - 0.05 * mh;
        for (const double fx : {cx - 0.28 * mw, cx + 0.28 * mw}) {
            triangle(cr, fx - 0.018 * w, base, fx + 0.018 * w, base, fx, base - 0.03 * h * m);
        }
        cairo::setColor(cr, 0xFFF4F1EC);
        cr->fill();
    }
    // A yawn past 0.25 shuts the eyes whatever eyesClosed says.
    batEyes(cr, eyes, eyesClosed || yawn > 0.25, w, 0.78 * h, 0.07 * w, 0.035 * w);
    cr->restore();
}

void PeekingBatPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const {
    cr->save();
    cr->begin_new_path();
    circle(cr, 0.5 * w, 0.78 * h, 0.3 * w);
    triangle(cr, 0.26 * w, 0.62 * h, 0.2 * w, 0.12 * h, 0.46 * w, 0.5 * h);
    triangle(cr, 0.74 * w, 0.62 * h, 0.8 * w, 0.12 * h, 0.54 * w, 0.5 * h);
    sheenFill(cr, 0, 0, w, h, color, customColor);
    batEyes(cr, batEyeColor(customColor), eyesClosed, w, 0.74 * h, 0.12 * w, 0.06 * w);
    cairo::setColor(cr, color);
    cr->set_line_width(0.06 * w);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    // Two upper half circles centred on the box's bottom edge, drawn last so that the paws lie in
    // front of the head.
    for (const double cx : {0.12 * w, 0.88 * w}) {
        cr->begin_new_sub_path();
        cr->arc(cx, h, 0.06 * w, M_PI, 2 * M_PI);
        cr->stroke();
    }
    cr->restore();
}

void BerryPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const {
    cr->save();
    cr->begin_new_path();
    cr->move_to(0.5 * w, 0.22 * h);
    cr->curve_to(0.95 * w, 0.3 * h, 0.98 * w, 0.98 * h, 0.5 * w, 0.98 * h);
    cr->curve_to(0.02 * w, 0.98 * h, 0.05 * w, 0.3 * h, 0.5 * w, 0.22 * h);
    cr->close_path();
    auto fruit = Cairo::RadialGradient::create(0.325 * w, 0.4 * h, 0, 0.325 * w, 0.4 * h,
                                               0.9 * std::min(w, h));
    const design::Rgba inner = design::toRgba(0xFF9B4A86);
    const design::Rgba outer = design::toRgba(0xFF4B1F48);
    fruit->add_color_stop_rgba(0, inner.r, inner.g, inner.b, 1);
    fruit->add_color_stop_rgba(1, outer.r, outer.g, outer.b, 1);
    cr->set_source(fruit);
    cr->fill();
    oval(cr, 0.36 * w, 0.52 * h, 0.12 * w, 0.2 * h);
    cr->set_source_rgba(1, 1, 1, 0.45);
    cr->fill();
    cairo::setColor(cr, 0xFF5B4630);
    cr->set_line_width(0.07 * w);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    line(cr, 0.5 * w, 0.24 * h, 0.54 * w, 0.06 * h);
    cr->stroke();
    // The leaf goes out and back between the same two points; move_to gives the first quadTo its
    // start.
    cr->move_to(0.54 * w, 0.12 * h);
    quadTo(cr, 0.78 * w, 0, 0.9 * w, 0.12 * h);
    quadTo(cr, 0.74 * w, 0.24 * h, 0.54 * w, 0.12 * h);
    cr->close_path();
    cairo::setColor(cr, 0xFF5E8C4A);
    cr->fill();
    cr->restore();
}

}  // namespace kestrova::festive
