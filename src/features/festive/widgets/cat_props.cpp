/*
 * Paints the cat's props with Cairo: the broom or cloud it rides, a yarn ball and a fish treat.
 * Each painter fills a box of w by h from the current origin and restores the context's state
 * afterwards. The rides are drawn in a fixed design box and scaled to fit, while the yarn and fish
 * take their measures from the given size. cloudPuff works out how a single puff drifts and
 * shrinks as the cloud vanishes.
 */
#include "features/festive/widgets/cat_props.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "design/widgets/cairo_effects.h"

namespace kestrova::festive {

namespace {

namespace cairo = design::cairo;
using Ctx = Cairo::RefPtr<Cairo::Context>;
using design::Argb;

constexpr double kPropRideW = 78, kPropRideH = 24;

Argb propTowardBlack(Argb c, double t) {
    return design::lerpColor(c, design::kBlack, t);
}

// The stroke takes in any path still pending, so finish that one first.
void propLine(const Ctx& cr, double x0, double y0, double x1, double y1, Argb color, double width) {
    cr->move_to(x0, y0);
    cr->line_to(x1, y1);
    cairo::setColor(cr, color);
    cr->set_line_width(width);
    cr->stroke();
}

// A quadratic segment from the current point, as the cubic Cairo draws.
void propQuadTo(const Ctx& cr, double cx, double cy, double x, double y) {
    // Needs a current point, so a move_to or line_to must come first. Each cubic control lies two
    // thirds of the way from an end to the quadratic one: from (22, 5.5) by (10, 3) to (1, 1), the
    // x values are 14 and 7.
    double x0 = 0, y0 = 0;
    cr->get_current_point(x0, y0);
    cr->curve_to(x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x),
                 y + 2.0 / 3 * (cy - y), x, y);
}

// Painted back to front: the straw covers the handle's end, and the band goes last to hide the
// joint.
void paintBroom(const Ctx& cr) {
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    propLine(cr, 20, 8, 76, 5, 0xFF7A5232, 2.6);
    constexpr Argb kStraw = 0xFFD9A441;
    cr->move_to(22, 5.5);
    propQuadTo(cr, 10, 3, 1, 1);
    cr->line_to(3, 9);
    cr->line_to(1, 16);
    propQuadTo(cr, 10, 13, 22, 10.5);
    cr->close_path();
    cairo::setColor(cr, kStraw);
    cr->fill();
    for (const double y : {3.5, 6.5, 9.5, 12.5}) {
        propLine(cr, 20, 6 + 0.4 * (y - 3.5), 4, y, propTowardBlack(kStraw, 0.28), 0.7);
    }
    propLine(cr, 21, 5, 21, 11, 0xFF6B3FA0, 2.4);
}

void paintCloud(const Ctx& cr, double v, bool dark) {
    // Every part clockwise, so the winding fill is their union.
    cr->begin_new_path();
    // The base narrows from 52 to 32 and flattens from 9 to 5 as v goes from 0 to 1. The corner
    // radius is capped at half of each side, so it drops from 4.5 to 2.5.
    const double l = 13 + 10 * v, r = 65 - 10 * v, t = 13, b = 22 - 4 * v;
    if (r > l && b > t) {
        cairo::roundedRect(cr, l, t, r - l, b - t, std::min({4.5, (r - l) / 2, (b - t) / 2}));
    }
    for (const auto [x, y, rr] :
         {CloudPuff{39, 11, 9}, CloudPuff{27, 13, 7.5}, CloudPuff{51, 13, 7.5},
          CloudPuff{17, 16, 6}, CloudPuff{61, 16, 6}}) {
        const CloudPuff p = cloudPuff(x, y, rr, v, kPropRideW);
        // Moving to the arc's start keeps a line from joining this puff to the previous shape.
        cr->move_to(p.x + p.r, p.y);
        cr->arc(p.x, p.y, p.r, 0, 2 * M_PI);
        cr->close_path();
    }
    // copy_path hands over a path the caller owns.
    const std::unique_ptr<Cairo::Path> shape(cr->copy_path());
    cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
    if (!dark) {
        // Stroked twice as wide under the fill: what shows is the union's outer edge only.
        cairo::setColor(cr, 0xFFC3CCDA);
        cr->set_line_width(1.6);
        cr->stroke();
        // Stroking used up the path, so the copy restores it for the fill.
        cr->append_path(*shape);
    }
    auto gradient = Cairo::LinearGradient::create(0, 0, 0, kPropRideH);
    const Argb top = dark ? 0xFFE6EAF2 : 0xFFFFFFFF, bottom = dark ? 0xFFB4BED0 : 0xFFDCE3EE;
    for (const auto& [offset, c] : {std::pair{0.0, top}, std::pair{1.0, bottom}}) {
        gradient->add_color_stop_rgba(offset, design::redOf(c) / 255.0, design::greenOf(c) / 255.0,
                                      design::blueOf(c) / 255.0, 1);
    }
    cr->set_source(gradient);
    cr->fill();
}

// Adds the right half of an ellipse to the path without stroking it. The scale is undone first, so
// a later stroke has an even width.
void propHalfOval(const Ctx& cr, double cx, double cy, double w, double h) {
    cr->save();
    cr->translate(cx, cy);
    cr->scale(w / 2, h / 2);
    cr->begin_new_sub_path();
    cr->arc(0, 0, 1, -M_PI / 2, M_PI / 2);
    cr->restore();
}

}  // namespace

CloudPuff cloudPuff(double x, double y, double r, double vanish, double boxWidth) {
    // Puffs move away from the box's middle, up and inwards in size. At vanish 1 in a box 78 wide,
    // (17, 16) with radius 6 becomes (-2.8, 12) with radius 3.9, while a puff at x 39 only rises
    // and shrinks.
    return {x + 0.9 * vanish * (x - boxWidth / 2), y - 4 * vanish, r * (1 - 0.35 * vanish)};
}

void CatRidePainter::paint(const Ctx& cr, double w, double h) const {
    const double opacity = std::clamp(1 - vanish, 0.0, 1.0);
    // Besides saving work, this keeps a zero size from reaching scale, which would put the context
    // in an error state.
    if (opacity <= 0 || w <= 0 || h <= 0) {
        return;
    }
    cr->save();
    // Grouping fades the finished ride as one picture; fading each part would let the handle show
    // through the straw.
    cr->push_group();
    if (!facingRight) {
        cr->translate(w, 0);
        cr->scale(-1, 1);
    }
    cr->scale(w / kPropRideW, h / kPropRideH);
    if (ride == CatRide::broom) {
        paintBroom(cr);
    } else {
        paintCloud(cr, std::clamp(vanish, 0.0, 1.0), dark);
    }
    cr->pop_group_to_source();
    cr->paint_with_alpha(opacity);
    cr->restore();
}

void YarnPainter::paint(const Ctx& cr, double w, double h) const {
    const double r = std::min(w, h) / 2;
    if (r <= 0) {
        return;
    }
    cr->save();
    cr->translate(w / 2, h / 2);
    cr->begin_new_path();
    cr->arc(0, 0, r, 0, 2 * M_PI);
    cairo::setColor(cr, color);
    cr->fill_preserve();
    // Keeps the strands inside the ball. It comes after the fill, and the restore at the end lifts
    // it.
    cr->clip();
    // `roll` counts full turns, so 0.25 is a quarter turn. The strands lie to one side of the
    // centre, which makes the turning visible.
    cr->rotate(2 * M_PI * roll);
    cairo::setColor(cr, design::lerpColor(color, design::kWhite, 0.35));
    cr->set_line_width(0.14 * r);
    for (int i = -2; i <= 2; ++i) {
        cr->begin_new_sub_path();
        cr->arc(1.4 * r, 0.45 * i * r, 1.3 * r, 0.7 * M_PI, 1.3 * M_PI);
    }
    cr->stroke();
    cr->restore();
}

void FishTreatPainter::paint(const Ctx& cr, double w, double h) const {
    constexpr Argb kFish = 0xFFE9A15A;
    cr->save();
    cr->begin_new_path();
    cr->move_to(0.22 * w, 0.5 * h);
    cr->curve_to(0.4 * w, 0.02 * h, 0.85 * w, 0, w, 0.5 * h);
    cr->curve_to(0.85 * w, h, 0.4 * w, 0.98 * h, 0.22 * w, 0.5 * h);
    cr->close_path();
    cr->move_to(0.28 * w, 0.5 * h);
    cr->line_to(0, 0.08 * h);
    cr->line_to(0.08 * w, 0.5 * h);
    cr->line_to(0, 0.92 * h);
    cr->close_path();
    cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
    cairo::setColor(cr, kFish);
    cr->fill_preserve();
    cairo::setColor(cr, propTowardBlack(kFish, 0.35));
    cr->set_line_width(0.8);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->stroke();
    propHalfOval(cr, 0.7 * w, 0.5 * h, 0.12 * w, 0.6 * h);
    propHalfOval(cr, 0.42 * w, 0.5 * h, 0.08 * w, 0.3 * h);
    propHalfOval(cr, 0.52 * w, 0.5 * h, 0.08 * w, 0.3 * h);
    cairo::setColor(cr, propTowardBlack(kFish, 0.3));
    cr->stroke();
    // The radius depends on the height alone, so the eye stays round in a stretched box.
    cr->arc(0.84 * w, 0.42 * h, 0.08 * h, 0, 2 * M_PI);
    cairo::setColor(cr, 0xFF1B1418);
    cr->fill();
    cr->restore();
}

}  // namespace kestrova::festive
