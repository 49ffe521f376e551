/*
 * Builds each figure from Cairo lines, arcs and quadratic curves, with quadTo turning the curves
 * into the cubics Cairo takes. The seeded figures draw their random numbers in a fixed sequence,
 * so adding, dropping or reordering a draw changes the look of every later part for the same seed.
 * Larger figures reuse smaller ones: the web and the strand both end in paintSpider. Each painter
 * restores the context's state, but a path left open by the caller would be stroked along with the
 * figure in most of them.
 */
#include "features/festive/widgets/festive_figures.h"

#include <cmath>
#include <vector>

#include "design/widgets/cairo_effects.h"
#include "features/festive/cobweb_pieces.h"
#include "features/festive/widgets/bat_figures.h"

namespace kestrova::festive {

namespace {

namespace cairo = design::cairo;

struct Point {
    double x = 0, y = 0;
};

Point operator+(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
Point operator*(Point a, double k) {
    return {a.x * k, a.y * k};
}

// A quadratic segment from the current point, as Cairo's cubic.
void quadTo(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double x, double y) {
    // The curve starts at the current point, so a move_to or an earlier segment must come first.
    // Each cubic control lies two thirds of the way from an end to (cx, cy), which gives exactly
    // the same curve.
    double x0 = 0, y0 = 0;
    cr->get_current_point(x0, y0);
    cr->curve_to(x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x),
                 y + 2.0 / 3 * (cy - y), x, y);
}

}  // namespace

void paintCobweb(const Cairo::RefPtr<Cairo::Context>& cr, double width, const CobwebFigure& web) {
    FestiveRandom random(web.seed);
    // Two spokes at least, since the angle step divides by n - 1.
    const int n = std::max(2, web.spokes);
    const int m = std::max(1, web.rings);
    const Point o = web.fan ? Point{width / 2, 0} : Point{0, 0};
    const double reach = web.fan ? width / 2 : width;
    const double span = web.fan ? M_PI : M_PI / 2;
    std::vector<Point> spoke(n);
    cr->save();
    cairo::setColor(cr, web.color);
    cr->set_line_width(0.7);
    for (int i = 0; i < n; ++i) {
        // The first and last spokes lie on the edges of the span: 5 spokes over a quarter turn
        // stand at 0, 22.5, 45, 67.5 and 90 degrees, downward as y grows.
        const double angle = span * i / (n - 1);
        const double length = reach * (0.88 + 0.12 * random.nextDouble());
        spoke[i] = Point{std::cos(angle), std::sin(angle)} * length;
        cr->move_to(o.x, o.y);
        cr->line_to(o.x + spoke[i].x, o.y + spoke[i].y);
    }
    cr->stroke();
    const int tear = web.torn ? random.nextInt(n - 1) : -1;
    for (int j = 1; j <= m; ++j) {
        // The extra 0.4 keeps the outermost ring short of the spoke tips: with 4 rings they sit at
        // about 0.23, 0.45, 0.68 and 0.91 of each spoke.
        const double g = j / (m + 0.4);
        bool lifted = true;
        for (int k = 0; k + 1 < n; ++k) {
            // Only rings beyond the middle are cut, rings 3 and 4 of 4. Lifting the pen makes the
            // next strand start with its own move_to instead of bridging the gap.
            if (k == tear && j > m / 2.0) {
                lifted = true;
                continue;
            }
            const double sag = 0.84 + 0.05 * random.nextDouble();
            const Point from = o + spoke[k] * g;
            if (lifted) {
                cr->move_to(from.x, from.y);
                lifted = false;
            }
            // Half the sum of two spokes is their midpoint; a sag below 1 pulls the control from
            // there toward the hub, so the strand bows inward.
            const Point control = o + (spoke[k] + spoke[k + 1]) * (g * sag / 2);
            const Point to = o + spoke[k + 1] * g;
            quadTo(cr, control.x, control.y, to.x, to.y);
        }
        cr->stroke();
    }
    if (tear >= 0) {
        // The loose thread starts where the outermost ring meets the spoke before the gap.
        const Point p = o + spoke[tear] * (m / (m + 0.4));
        cr->move_to(p.x, p.y);
        quadTo(cr, p.x + 0.12 * reach, p.y + 0.25 * reach, p.x + 0.08 * reach, p.y + 0.35 * reach);
        cr->stroke();
    }
    if (web.spider) {
        const Point a = o + spoke[n / 2] * 0.68;
        cr->move_to(a.x, a.y);
        cr->line_to(a.x, a.y + 0.3 * reach);
        cr->stroke();
        paintSpider(cr, a.x, a.y + 0.3 * reach, web.color);
    }
    cr->restore();
}

void paintSpider(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, design::Argb color) {
    cr->save();
    cairo::setColor(cr, design::withAlpha(color, static_cast<int>(std::lround(0.9 * 255))));
    cr->set_line_width(0.6);
    for (const int s : {-1, 1}) {
        for (int j = 0; j < 4; ++j) {
            // The four legs on a side start at -1.2, -0.3, 0.6 and 1.5 from the centre, and s
            // mirrors them to the other side.
            const double ly = y - 1.2 + 0.9 * j;
            cr->move_to(x, ly);
            quadTo(cr, x + 2.6 * s, ly - 1.6, x + 3.6 * s, ly + 0.8);
        }
    }
    cr->stroke();
    // The stroke above has emptied the path; otherwise arc would join the last leg to the body
    // with a line.
    cr->arc(x, y, 2.2, 0, 2 * M_PI);
    cr->fill();
    cr->restore();
}

void paintSpiderStrand(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h,
                       design::Argb color) {
    cr->save();
    cairo::setColor(cr, color);
    cr->set_line_width(0.7);
    cr->move_to(w / 2, 0);
    // The spider has a fixed size and reaches less than 3 below its centre, so stopping 4 short
    // keeps it inside the box.
    cr->line_to(w / 2, h - 4);
    cr->stroke();
    cr->restore();
    paintSpider(cr, w / 2, h - 4, color);
}

void paintCobwebWisps(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h,
                      design::Argb color, int seed) {
    FestiveRandom random(seed);
    cr->save();
    cairo::setColor(cr, color);
    cr->set_line_width(0.6);
    const int count = 2 + random.nextInt(2);
    for (int i = 0; i < count; ++i) {
        const double u1 = random.nextDouble();
        const double u2 = random.nextDouble();
        const double u3 = random.nextDouble();
        const double x0 = 0.3 * w * u1;
        const double x1 = (0.6 + 0.4 * u2) * w;
        cr->move_to(x0, 0);
        // A quadratic with both ends at y 0 dips to half its control's depth, hence the factor 2:
        // the lowest point falls between 0.35 and 0.95 of h.
        quadTo(cr, (x0 + x1) / 2, (0.35 + 0.6 * u3) * 2 * h, x1, 0);
    }
    const double x = (0.3 + 0.4 * random.nextDouble()) * w;
    cr->move_to(x, 0);
    quadTo(cr, x + 0.06 * w, 0.6 * h, x - 0.02 * w, h);
    cr->stroke();
    cr->restore();
}

void paintFlyingBat(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double flap,
                    design::Argb color) {
    FlyingBatPainter{flap, color}.paint(cr, w, h);
}

void GhostPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const {
    if (opacity <= 0) {
        return;
    }
    // Two full sine waves while progress runs from 0 to 1; they shift only the hem's controls, so
    // the outline stays joined.
    const double s = std::sin(4 * M_PI * progress);
    cr->save();
    cr->begin_new_path();
    cr->move_to(0.15 * w, 0.95 * h);
    cr->line_to(0.15 * w, 0.45 * h);
    // The radius of 0.35 w makes the half circle end at 0.15 w and 0.85 w, in line with both
    // sides. With y pointing down, the angles from pi to 2 pi pass over the top.
    cr->arc(0.5 * w, 0.45 * h, 0.35 * w, M_PI, 2 * M_PI);
    cr->line_to(0.85 * w, 0.95 * h);
    // Four scallops of 0.175 w cover the 0.7 w between the sides, from right to left, curving up
    // and down in turn.
    for (int i = 0; i < 4; ++i) {
        const double x = (0.85 - 0.175 * i) * w;
        const double y = i % 2 == 0 ? 0.8 * h : h;
        quadTo(cr, x - 0.0875 * w + 0.04 * w * s, y, x - 0.175 * w, 0.95 * h);
    }
    cr->close_path();
    cairo::setColor(cr, design::withOpacity(0xFFF4F7FF, 0.92 * opacity));
    cr->fill();
    cairo::setColor(cr, design::withOpacity(0xFF1B1626, opacity));
    for (const double cx : {0.4 * w, 0.6 * w}) {
        cr->save();
        cr->translate(cx, 0.45 * h);
        cr->scale(0.05 * w, 0.07 * h);
        cr->arc(0, 0, 1, 0, 2 * M_PI);
        // The path keeps the ellipse once it is built, so the scale can go before the fill.
        cr->restore();
        cr->fill();
    }
    cr->restore();
}

void paintSparkle(const Cairo::RefPtr<Cairo::Context>& cr, double size, design::Argb color) {
    const auto star = [&](double cx, double cy, double r) {
        const double k = 0.28 * r;  // the waist between two points
        cr->move_to(cx, cy - r);
        quadTo(cr, cx + k, cy - k, cx + r, cy);
        quadTo(cr, cx + k, cy + k, cx, cy + r);
        quadTo(cr, cx - k, cy + k, cx - r, cy);
        quadTo(cr, cx - k, cy - k, cx, cy - r);
        cr->close_path();
    };
    cr->save();
    cairo::setColor(cr, color);
    // An outline of 2 at size 24, and never thinner than 1 on small marks.
    cr->set_line_width(std::max(1.0, size / 12));
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    star(size * 0.42, size * 0.58, size * 0.38);
    star(size * 0.8, size * 0.2, size * 0.16);
    cr->stroke();
    cr->restore();
}

}  // namespace kestrova::festive
