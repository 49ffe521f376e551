/*
 * Paints the cat as stacked layers in a 56 × 44 design space that faces right. CatPainter::paint
 * sets scale and mirroring, asks catLayout for the pose's geometry, then draws from back to front:
 * far wing, outline, legs, tail, body, markings, near wing, face and hat. The helpers work in
 * design units and ignore the cat's direction, except for the gaze in face. Later layers cover
 * earlier ones, so moving a call changes what is hidden.
 */
#include "features/festive/widgets/cat_figure.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "design/color.h"
#include "design/widgets/cairo_effects.h"
#include "features/festive/widgets/cat_layouts.h"

namespace kestrova::festive {

namespace {

namespace cairo = design::cairo;
using Ctx = Cairo::RefPtr<Cairo::Context>;

void stroke(const Ctx& cr, const FigurePath& path, Argb color, double width,
            Cairo::LineCap cap = Cairo::LINE_CAP_ROUND) {
    path.apply(cr);
    cairo::setColor(cr, color);
    cr->set_line_width(width);
    cr->set_line_cap(cap);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->stroke();
}

void fill(const Ctx& cr, const FigurePath& path, Argb color) {
    path.apply(cr);
    cairo::setColor(cr, color);
    cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
    cr->fill();
}

// Fluffs up an edge with discs centred on the path, alternately of radius reach and 0.7 reach; an
// arched tail, 6 wide, gets 0.45 × 6 = 2.7 and 1.89. The points are collected first because walk
// is given this same context, whose path begin_new_path then clears.
void tufts(const Ctx& cr, const FigurePath& path, Argb fur, double reach) {
    // One path of every tuft, filled once: the discs all share the fur colour.
    std::vector<std::pair<FigPoint, double>> discs;
    path.walk(cr, 2.6, [&](FigPoint p, int index) {
        discs.push_back({p, index % 2 == 0 ? reach : 0.7 * reach});
    });
    cr->begin_new_path();
    for (const auto& [p, r] : discs) {
        cr->move_to(p.x + r, p.y);
        cr->arc(p.x, p.y, r, 0, 2 * M_PI);
    }
    cairo::setColor(cr, fur);
    cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
    cr->fill();
}

// Draws one wing from its root backwards. The beat b swings over the full ±1 when walking or
// leaping, over ±0.35 in other waking poses, and stays at -1 in sleep. The far wing is turned,
// shifted, smaller, darker and fainter, and paint draws it before the body, the near one after.
void wing(const Ctx& cr, const CatShape& shape, CatPose pose, double phase, bool near) {
    const double b = pose == CatPose::walk || pose == CatPose::leap ? std::sin(2 * M_PI * phase)
                     : pose == CatPose::sleep                       ? -1
                                              : 0.35 * std::sin(2 * M_PI * phase);
    const bool asleep = pose == CatPose::sleep;
    cr->save();
    cr->translate(shape.wingRoot.x, shape.wingRoot.y);
    cr->rotate((near ? 0 : 0.35) + (asleep ? 0.9 : 0));
    if (!near) {
        cr->translate(2.5, -1.5);
    }
    const double k = (near ? 1 : 0.85) * (asleep ? 0.8 : 1);
    cr->scale(k, k);
    // y grows downwards, so the tip is highest at b = 1 (-12) and lowest at b = -1 (-6).
    const double g = -9 - 3 * b;
    FigurePath w;
    w.moveTo(0, 0)
        .quadTo(-5, -7, -13, g)
        .quadTo(-11.8, 4.5 + g, -11, -3)
        .quadTo(-9.2, -4, -7.5, -1.2)
        .quadTo(-5.6, -2.4, -4, 0.6)
        .quadTo(-2, -0.4, 0, 1.2)
        .close();
    fill(cr, w, near ? 0xFF2B1F3A : design::lerpColor(0xFF2B1F3A, 0xFF000000, 0.35));
    const Argb violet = design::withOpacity(0xFF9B6CFF, near ? 0.75 : 0.45);
    stroke(cr, w, violet, 0.6);
    FigurePath bones;
    bones.moveTo(0, 0).lineTo(-13, g).moveTo(0, 0).lineTo(-11, -3).moveTo(0, 0).lineTo(-7.5, -1.2);
    stroke(cr, bones, violet, 0.45);
    cr->restore();
}

// Paints the coat's patterns inside a clip of the body, so the shapes may be rough and larger than
// the cat. It must run after the body is filled, or the fur would cover them. Later patterns cover
// earlier ones, and the closing restore lifts the clip.
void markings(const Ctx& cr, const CatShape& shape, const CatCoat& coat) {
    const double r = shape.headRadius;
    const FigPoint h = shape.headCenter;
    const FigPoint e{(shape.eyes[0].x + shape.eyes[1].x) / 2,
                     (shape.eyes[0].y + shape.eyes[1].y) / 2};
    const CatRect& f = shape.flank;
    cr->save();
    shape.body.apply(cr);
    cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
    cr->clip();
    if (coat.patch) {
        FigurePath cap;
        cap.polygon({{h.x - 1.8 * r, h.y - 3 * r},
                     {h.x + 1.8 * r, h.y - 3 * r},
                     {h.x + 1.8 * r, e.y + 0.25 * r},
                     {h.x - 1.8 * r, e.y + 0.25 * r}});
        fill(cr, cap, *coat.patch);
        // The wedge puts the fur colour back between the eyes, widening from 2 to 6 units, so it
        // has to follow the cap.
        FigurePath wedge;
        wedge.polygon({{e.x - 1, e.y - 0.5 * r},
                       {e.x + 1, e.y - 0.5 * r},
                       {e.x + 3, e.y + 0.4 * r},
                       {e.x - 3, e.y + 0.4 * r}});
        fill(cr, wedge, coat.fur);
        FigurePath patch;
        patch.oval(f.cx, f.cy, f.w, f.h);
        fill(cr, patch, *coat.patch);
    }
    if (coat.stripes) {
        FigurePath stripes;
        for (const double k : {-1.6, 0.0, 1.6}) {
            stripes.moveTo(e.x + k, h.y - 0.95 * r).lineTo(e.x + 0.6 * k, e.y - 0.35 * r);
        }
        for (int i = 0; i < 4; ++i) {
            const double x = f.left() + (0.18 + 0.2 * i) * f.w;
            stripes.moveTo(x, f.top() - 2).lineTo(x - 1, f.top() + 0.45 * f.h);
        }
        stroke(cr, stripes, *coat.stripes, 1.1);
    }
    if (coat.curls) {
        FigurePath curls;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4; ++j) {
                const double x = f.left() + (0.15 + 0.22 * j) * f.w;
                const double y = f.top() + (0.3 + 0.23 * i) * f.h;
                curls.moveTo(x - 1.4, y)
                    .quadTo(x - 0.3, y - 1.5, x + 0.5, y)
                    .quadTo(x + 1.1, y + 1, x + 1.7, y - 0.3);
            }
        }
        stroke(cr, curls, design::lerpColor(coat.fur, coat.stripes.value_or(coat.fur), 0.55), 0.65);
    }
    if (coat.light) {
        FigurePath light;
        if (shape.chest) {
            light.oval(shape.chest->cx, shape.chest->cy, shape.chest->w, shape.chest->h);
        }
        light.oval(shape.noseTip.x - 0.5, shape.noseTip.y + 2.6, 5.5, 3.4);
        if (coat.blaze) {
            light.polygon({{e.x - 0.5, h.y - 0.8 * r},
                           {e.x + 0.8, h.y - 0.8 * r},
                           {shape.noseTip.x + 3.4, shape.noseTip.y + 1.5},
                           {shape.noseTip.x - 4, shape.noseTip.y + 1.5}});
        }
        fill(cr, light, *coat.light);
    }
    cr->restore();
}

void face(const Ctx& cr, const CatShape& shape, const CatPainter& p) {
    const CatCoat& coat = p.coat;
    const double a = shape.eyeSize * coat.eyeScale;
    const bool light = argbLuminance(coat.fur) > 0.45;
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    // Shut eyes come from the pose, happiness or a blink; happy is tested first for both colour
    // and shape, so a happy cat keeps its arched eyes even while blinking.
    if (shape.eyesShut || p.happy || p.blink) {
        const Argb lid = p.happy ? coat.eyes
                         : light ? design::lerpColor(coat.fur, 0xFF000000, 0.55)
                                 : design::lerpColor(coat.fur, 0xFFFFFFFF, 0.35);
        cairo::setColor(cr, lid);
        cr->set_line_width(1.1);
        for (const FigPoint& e : shape.eyes) {
            cr->begin_new_path();
            if (p.happy) {
                // An arc from pi to 2 pi passes over the top, the arched happy eye; the other,
                // from 0 to pi, sags like a closed lid.
                cr->arc(e.x, e.y + 1, 2 * a, M_PI, 2 * M_PI);
            } else {
                cr->arc(e.x, e.y - 1, 2 * a, 0, M_PI);
            }
            cr->stroke();
        }
    } else {
        // paint mirrors the canvas for a cat facing left, so the sign is turned to keep a positive
        // gazeX on the viewer's right. The clamp limits the pupil's shift to 1.1 a sideways and
        // 0.8 a up or down.
        const double gx = std::clamp(p.facingRight ? p.gazeX : -p.gazeX, -1.0, 1.0);
        const double gy = std::clamp(p.gazeY, -1.0, 1.0);
        for (const FigPoint& e : shape.eyes) {
            FigurePath iris;
            iris.oval(e.x, e.y, 4.2 * a, 4.8 * a);
            fill(cr, iris, coat.eyes);
            FigurePath pupil;
            pupil.oval(e.x + 1.1 * a * gx, e.y + 0.8 * a * gy, (shape.roundPupils ? 2.8 : 1.2) * a,
                       (shape.roundPupils ? 3.6 : 4) * a);
            fill(cr, pupil, 0xFF0B0A0C);
        }
    }
    const FigPoint n = shape.noseTip;
    FigurePath nose;
    nose.polygon({{n.x - 1.3, n.y - 0.8}, {n.x + 1.3, n.y - 0.8}, {n.x, n.y + 0.7}});
    fill(cr, nose, coat.nose);
    FigurePath whiskers;
    for (const double k : {-1.0, 1.0}) {
        whiskers.moveTo(n.x + 2, n.y + 0.6 * k).lineTo(n.x + 9, n.y + 2.2 * k - 0.6);
    }
    stroke(cr, whiskers,
           light ? design::withOpacity(0xFF000000, 0.3) : design::withOpacity(0xFFFFFFFF, 0.35),
           0.5);
}

// Works in units of the head's radius from a point 0.85 r above its centre, so the hat follows the
// pose's head. The tilt leans towards the face, in either direction, since the whole canvas is
// mirrored.
void hatOn(const Ctx& cr, const CatShape& shape, CatHat hat) {
    const double r = shape.headRadius;
    cr->save();
    cr->translate(shape.headCenter.x, shape.headCenter.y - 0.85 * r);
    cr->rotate(0.18);
    if (hat == CatHat::witch) {
        FigurePath brim;
        brim.oval(0, 0, 2.6 * r, 0.55 * r);
        fill(cr, brim, 0xFF2B1F3A);
        FigurePath crown;
        crown.moveTo(-0.75 * r, 0)
            .quadTo(-0.2 * r, -1.2 * r, 0.55 * r, -2.1 * r)
            .quadTo(0.3 * r, -r, 0.75 * r, 0)
            .close();
        fill(cr, crown, 0xFF2B1F3A);
        FigurePath band;
        band.polygon({{-0.68 * r, -0.42 * r},
                      {0.68 * r, -0.42 * r},
                      {0.68 * r, -0.12 * r},
                      {-0.68 * r, -0.12 * r}});
        fill(cr, band, 0xFFFF8A3D);
    } else {
        FigurePath cone;
        cone.polygon({{-0.6 * r, 0}, {0, -1.8 * r}, {0.6 * r, 0}});
        fill(cr, cone, 0xFF5EA5E8);
        // The inner save confines the stripes, which overrun the cone on both sides, to its shape;
        // the restore must come before the pompom, or the clip would cut it off at the tip.
        cr->save();
        cone.apply(cr);
        cr->clip();
        FigurePath stripes;
        for (int i = 0; i < 4; ++i) {
            stripes.moveTo(-r, -0.45 * i * r).lineTo(r, -0.6 * r - 0.45 * i * r);
        }
        stroke(cr, stripes, 0xFFFFD28A, 0.22 * r, Cairo::LINE_CAP_BUTT);
        cr->restore();
        FigurePath pom;
        pom.circle(0, -1.8 * r, 0.22 * r);
        fill(cr, pom, 0xFFFF7FAE);
    }
    cr->restore();
}

}  // namespace

void CatPainter::paint(const Ctx& cr, double w, double h) const {
    cr->save();
    cr->scale(w / 56, h / 44);
    // Mirrors x to 56 - x: a point at 10 lands on 46. The translation has to come first, or the
    // flip would throw the cat out of its box to the left.
    if (!facingRight) {
        cr->translate(56, 0);
        cr->scale(-1, 1);
    }
    const CatShape shape = catLayout(pose, phase, pawSwipe, coat.earScale);
    const double tailWidth = pose == CatPose::arch ? 6 : coat.fluffy ? 4.8 : 3.1;
    const bool puffed = coat.fluffy || pose == CatPose::arch;

    if (batWings) {
        wing(cr, shape, pose, phase, false);
    }
    // A rim colour wins; without one, light fur gets a faint dark outline and dark fur none. The
    // outline strokes lie under the fur and are 1.6 wider, so 0.8 shows on each side: a 3.1 tail
    // over a 4.7 line.
    std::optional<Argb> outline = rimColor;
    if (!outline && argbLuminance(coat.fur) > 0.45) {
        outline = design::withOpacity(0xFF000000, 0.16);
    }
    if (outline) {
        stroke(cr, shape.body, *outline, 1.6);
        if (!shape.legs.empty()) {
            stroke(cr, shape.legs, *outline, shape.legWidth + 1.6);
        }
        stroke(cr, shape.tail, *outline, tailWidth + 1.6);
    }
    if (!shape.legs.empty()) {
        stroke(cr, shape.legs, coat.fur, shape.legWidth);
    }
    // The tail, with its rings and tip.
    stroke(cr, shape.tail, coat.patch.value_or(coat.fur), tailWidth);
    if (puffed) {
        tufts(cr, shape.tail, coat.patch.value_or(coat.fur), 0.45 * tailWidth);
    }
    if (coat.stripes) {
        FigurePath rings;
        for (const double at : {0.35, 0.55, 0.75}) {
            rings.append(shape.tail.pieces(cr, at, 0, 1.4));
        }
        // Butt caps keep the rings as bands; round caps would lengthen each end by half the tail's
        // width.
        stroke(cr, rings, *coat.stripes, tailWidth, Cairo::LINE_CAP_BUTT);
    }
    if (coat.tailTip) {
        stroke(cr, shape.tail.pieces(cr, 0.8, 1.0), *coat.tailTip, tailWidth);
    }
    fill(cr, shape.body, coat.fur);
    if (puffed) {
        tufts(cr, shape.body, coat.fur, 1.1);
    }
    markings(cr, shape, coat);
    // The lifted leg crosses in front of the body in the same fur, so it gets its own edge, 0.6 on
    // each side; without an outline colour that edge is the fur lightened by a fifth.
    if (!shape.liftedLeg.empty()) {
        stroke(cr, shape.liftedLeg, outline.value_or(design::lerpColor(coat.fur, 0xFFFFFFFF, 0.2)),
               shape.legWidth + 1.2);
        stroke(cr, shape.liftedLeg, coat.fur, shape.legWidth);
    }
    if (coat.socks && coat.light) {
        FigurePath socks;
        for (const FigPoint& p : shape.paws) {
            socks.circle(p.x, p.y, 1.9);
        }
        fill(cr, socks, *coat.light);
    }
    fill(cr, shape.innerEars, design::lerpColor(coat.patch.value_or(coat.fur), 0xFFE8A0B4, 0.45));
    if (batWings) {
        wing(cr, shape, pose, phase, true);
    }
    // The face follows the near wing so that no wing can hide the eyes.
    face(cr, shape, *this);
    if (pose == CatPose::scratch) {
        FigurePath marks;
        for (int i = 0; i < 3; ++i) {
            marks.moveTo(55.5, 9 + 3 * i).lineTo(55.5, 17 + 3 * i);
        }
        // The absolute value makes the opacity pulse between 0.18 and 0.30 twice while phase goes
        // from 0 to 1.
        stroke(cr, marks,
               design::withOpacity(0xFFFFFFFF, 0.18 + 0.12 * std::abs(std::sin(2 * M_PI * phase))),
               0.8);
    }
    if (pose == CatPose::groom && shape.tongue) {
        FigurePath tongue;
        tongue.oval(shape.tongue->x, shape.tongue->y, 2.2, 1.5);
        fill(cr, tongue, 0xFFE77F98);
    }
    if (hat) {
        hatOn(cr, shape, *hat);
    }
    cr->restore();
}

}  // namespace kestrova::festive
