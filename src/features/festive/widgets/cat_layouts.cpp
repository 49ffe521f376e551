/*
 * Turns a pose and its animation numbers into the paths and marks a cat is painted from. catLayout
 * runs the case for the pose, and small helpers append head, ears, legs and tail to one CatShape,
 * returned by value. Nothing is kept between calls, so equal arguments give equal shapes. The cat
 * faces right and y grows downwards, so a larger x is further forward and a smaller y is higher.
 * Some poses loop over the phase, while stretch, groom and arch clamp it and play once from 0 to
 * 1.
 */
#include "features/festive/widgets/cat_layouts.h"

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"

namespace kestrova::festive {

namespace {

// The y where standing feet end. A lifted foot subtracts from it, since y grows downwards.
constexpr double kFloor = 42.6;

// An ellipse centred on (cx, cy), turned by `angle` radians. With y pointing down a positive angle
// turns clockwise on screen, so the front end of a lying body dips and its rear rises.
void rotatedOval(FigurePath& path, double cx, double cy, double w, double h, double angle) {
    // The usual handle length for drawing a quarter of a unit circle as one cubic curve; another
    // value would make the oval bulge or pinch.
    constexpr double k = 0.5522847498;
    const double rx = w / 2, ry = h / 2, c = std::cos(angle), s = std::sin(angle);
    const auto p = [&](double x, double y) {
        return FigPoint{cx + x * c - y * s, cy + x * s + y * c};
    };
    // A start point, then two controls and an end for each quarter: 1 + 4 × 3 = 13. The last point
    // repeats the first, and the loop steps by 3 to go from quarter to quarter.
    const FigPoint pts[13] = {p(rx, 0),        p(rx, k * ry),  p(k * rx, ry),  p(0, ry),
                              p(-k * rx, ry),  p(-rx, k * ry), p(-rx, 0),      p(-rx, -k * ry),
                              p(-k * rx, -ry), p(0, -ry),      p(k * rx, -ry), p(rx, -k * ry),
                              p(rx, 0)};
    path.moveTo(pts[0].x, pts[0].y);
    for (int i = 1; i < 13; i += 3) {
        path.cubicTo(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
    }
    path.close();
}

// The ears of a head at `c` with radius `r`: `lean` shifts them toward the face, `flat` lays
// them back.
void earPair(CatShape& shape, FigPoint c, double r, double lean, double earScale, double flat = 0) {
    // An ear scale of 1 is neutral: m is then 0 and the widths keep their base values. For sit,
    // with radius 9 and the head centre at y 16, the tips rise 9 × 1.55 = 13.95, to y 2.05.
    const double d = earScale, m = d - 1, b = lean, f = flat;
    for (const double s : {-1.0, 1.0}) {
        const FigPoint outer{c.x + b + s * r * (0.95 + 0.1 * m), c.y - 0.3 * r};
        // Lean moves the tip 1.6 times as far as the base, which slants the ear. `flat` pulls both
        // tips backwards and, at 1, cuts their height to 60 percent.
        const FigPoint tip{c.x + s * r * (0.85 + 0.35 * m) + 1.6 * b - 0.7 * r * f,
                           c.y - r * (0.9 + 0.65 * d) * (1 - 0.4 * f)};
        const FigPoint inner{c.x + b + s * r * 0.15, c.y - 0.9 * r};
        shape.body.polygon({outer, tip, inner});
        // Shrinking about the centroid keeps the inner ear inside the outer one, with the same
        // slant, whatever the scale or flatness.
        const FigPoint g{(outer.x + tip.x + inner.x) / 3, (outer.y + tip.y + inner.y) / 3};
        const auto shrink = [&](FigPoint p) {
            return FigPoint{g.x + (p.x - g.x) * 0.55, g.y + (p.y - g.y) * 0.55};
        };
        shape.innerEars.polygon({shrink(outer), shrink(tip), shrink(inner)});
    }
}

// Records the centre and radius as drawn. A pose that built its head without this call would leave
// both at their defaults, apart from the painted circle.
void head(CatShape& shape, FigPoint c, double r, double lean, double earScale, double flat = 0) {
    shape.body.circle(c.x, c.y, r);
    earPair(shape, c, r, lean, earScale, flat);
    shape.headCenter = c;
    shape.headRadius = r;
}

// Each leg is its own subpath, so one path holds them all. The foot is not recorded here; the
// caller must also put it in `paws`.
void leg(CatShape& shape, FigPoint from, FigPoint to) {
    shape.legs.moveTo(from.x, from.y).lineTo(to.x, to.y);
}

void tail(CatShape& shape, FigPoint a, FigPoint b, FigPoint c, FigPoint d) {
    shape.tail.moveTo(a.x, a.y).cubicTo(b.x, b.y, c.x, c.y, d.x, d.y);
}

FigPoint add(FigPoint a, double dx, double dy) {
    return {a.x + dx, a.y + dy};
}

// Shared by sit and play, which differ only in the second front leg. `s` moves nothing but the
// tail tip, between x 4.5 and 9.5.
void sitBody(CatShape& shape, double earScale, double s) {
    shape.body.oval(23, 32, 24, 22).oval(30, 29, 16, 24).oval(19, 42.4, 10, 3.6);
    tail(shape, {15, 40}, {5, 42}, {3, 33}, {7 + 2.5 * s, 25});
    shape.chest = CatRect{33, 29, 8, 14};
    shape.flank = {19, 29, 16, 16};
    shape.wingRoot = {26, 22};
    (void)earScale;
}

}  // namespace

// What a pose doesn't set keeps CatShape's default: sleep, for one, has no chest and an empty legs
// path. `pawSwipe` affects play only.
CatShape catLayout(CatPose pose, double phase, double pawSwipe, double earScale) {
    CatShape shape;
    // One full wave per unit of phase, equal at 0 and 1, so a looping pose repeats without a jump.
    const double s = std::sin(2 * M_PI * phase);
    switch (pose) {
        case CatPose::sit:
        case CatPose::play: {
            sitBody(shape, earScale, s);
            head(shape, {33, 16}, 9, 0.5, earScale);
            shape.legWidth = 3.4;
            leg(shape, {29.5, 32}, {29.5, kFloor});
            FigPoint second{34.5, kFloor};
            if (pose == CatPose::play) {
                const double p = pawSwipe;
                // The same point ends the leg and goes into `paws`, so the mark follows the swipe
                // from (36, 42.6) at 0 to (42, 33.6) at 1.
                second = {36 + 6 * p, kFloor - 9 * p};
                leg(shape, {34, 31}, second);
            } else {
                leg(shape, {34.5, 32}, second);
            }
            shape.paws = {{29.5, kFloor}, second, {17, kFloor}};
            shape.eyes[0] = {30, 15};
            shape.eyes[1] = {37, 15};
            shape.noseTip = {35, 19.5};
            break;
        }
        case CatPose::sleep: {
            // Breathing. The centre rises by half of what the height gains, so the underside stays
            // at y 44: at k = 1.05 the oval is 16.8 high around y 35.6. The flank and wing root
            // use k too, to move with the back.
            const double k = 1 + 0.05 * s;
            shape.body.oval(25, 44 - 8 * k, 36, 16 * k);
            head(shape, {40, 34}, 8, 0.8, earScale);
            shape.legWidth = 3;
            shape.paws = {{47, 42.4}};
            tail(shape, {9, 39}, {6, 45}, {30, 45.5}, {41, 43});
            shape.flank = {21, 39 - 6 * k, 22, 10};
            shape.eyes[0] = {37, 34};
            shape.eyes[1] = {43.5, 34};
            shape.eyesShut = true;
            shape.noseTip = {41, 38};
            shape.wingRoot = {29, 37 - 8 * k};
            break;
        }
        case CatPose::walk:
        case CatPose::leap: {
            shape.body.oval(25, 27, 30, 14);
            head(shape, {41, 18}, 7.5, 1, earScale);
            shape.legWidth = 3;
            if (pose == CatPose::walk) {
                // The cosine is positive just while the sine grows, so a foot is lifted while it
                // swings forward and stays on the floor while it slides back. One front and one
                // hind leg move together, and the other two run half a cycle later.
                const double c = std::cos(2 * M_PI * phase);
                for (const double x : {32.0, 17.0}) {
                    const FigPoint foot{x + 4 * s, kFloor - 1.5 * std::max(c, 0.0)};
                    leg(shape, {x, 30}, foot);
                    shape.paws.push_back(foot);
                }
                for (const double x : {35.0, 14.0}) {
                    const FigPoint foot{x - 4 * s, kFloor - 1.5 * std::max(-c, 0.0)};
                    leg(shape, {x, 30}, foot);
                    shape.paws.push_back(foot);
                }
            } else {
                // In the air the legs hold fixed, outstretched positions above the floor line;
                // only the tail still follows the phase.
                const FigPoint legs[4][2] = {{{33, 30}, {46, 33}},
                                             {{35, 30}, {49, 35}},
                                             {{15, 30}, {4, 36}},
                                             {{18, 30}, {7, 38}}};
                for (const auto& l : legs) {
                    leg(shape, l[0], l[1]);
                    shape.paws.push_back(l[1]);
                }
            }
            tail(shape, {11, 24}, {4, 20}, {4, 10}, {8 + 2 * s, 6});
            shape.chest = CatRect{38, 29, 7, 8};
            shape.flank = {23, 23, 20, 9};
            shape.eyes[0] = {39.5, 17};
            shape.eyes[1] = {45, 17};
            shape.noseTip = {47.5, 20.5};
            shape.eyeSize = 0.8;
            shape.wingRoot = {32, 21};
            break;
        }
        case CatPose::stretch: {
            // Rises from 0 to 1 at mid-phase and returns, so the pose starts and ends standing.
            // Without the clamp a phase beyond 1 would bend the body the other way.
            const double b = std::sin(M_PI * std::clamp(phase, 0.0, 1.0));
            rotatedOval(shape.body, 25, 28, 32, 13, 0.25 * b);
            const FigPoint h{44, 24 + 9 * b};
            head(shape, h, 7.5, 1, earScale);
            shape.legWidth = 3;
            // The hind feet stay put while the front ones slide 7 forward; at b = 1 the first goes
            // from x 41 to 48, as the head sinks from y 24 to 33.
            const FigPoint legs[4][2] = {{{14, 26 - 3 * b}, {13, kFloor}},
                                         {{18, 26 - 3 * b}, {18.5, kFloor}},
                                         {{35, 31 + 4 * b}, {41 + 7 * b, kFloor}},
                                         {{38, 31 + 4 * b}, {45 + 7 * b, kFloor}}};
            for (const auto& l : legs) {
                leg(shape, l[0], l[1]);
                shape.paws.push_back(l[1]);
            }
            tail(shape, {11, 24 - 4 * b}, {6, 16}, {8, 6}, {12, 2 - 2 * b});
            shape.chest = CatRect{38, 31 + 4 * b, 7, 7};
            shape.flank = {22, 23 + 2 * b, 18, 8};
            // Face marks are offsets from the head centre, so they travel with it as it sinks.
            shape.eyes[0] = add(h, -1.5, -1);
            shape.eyes[1] = add(h, 4, -1);
            shape.eyesShut = true;
            shape.noseTip = add(h, 6.5, 2.5);
            shape.eyeSize = 0.8;
            shape.wingRoot = {31, 24 + 3 * b};
            break;
        }
        case CatPose::scratch: {
            rotatedOval(shape.body, 27, 26, 17, 27, 0.35);
            shape.body.oval(22, 42.4, 10, 3.6);
            head(shape, {37, 10}, 7.5, 0.8, earScale);
            shape.legWidth = 3;
            // The front paws move up and down in opposite directions at a constant x: at s = 1
            // they are at y 19 and 14, at s = -1 at y 7 and 26. The hind feet carry the weight and
            // don't move.
            const FigPoint legs[4][2] = {{{31, 18}, {54.5, 13 + 6 * s}},
                                         {{31, 21}, {54.5, 20 - 6 * s}},
                                         {{21, 34}, {20, kFloor}},
                                         {{25, 34}, {26, kFloor}}};
            for (const auto& l : legs) {
                leg(shape, l[0], l[1]);
                shape.paws.push_back(l[1]);
            }
            tail(shape, {17, 37}, {8, 40}, {4, 32}, {6 + 2 * s, 24});
            shape.chest = CatRect{33, 23, 7, 11};
            shape.flank = {22, 27, 9, 18};
            shape.eyes[0] = {35.5, 9};
            shape.eyes[1] = {41, 9};
            shape.noseTip = {43.5, 12.5};
            shape.eyeSize = 0.8;
            shape.wingRoot = {29, 16};
            break;
        }
        case CatPose::groom: {
            const double t = std::clamp(phase, 0.0, 1.0);
            // The first 68 percent of the phase holds five full licks, the rest a single wash over
            // the face. Both waves are 0 at the switch, so the paw doesn't jump there.
            const double lick = t < 0.68 ? std::sin(10 * M_PI * t / 0.68) : 0;
            const double wash = t >= 0.68 ? std::sin(M_PI * (t - 0.68) / 0.32) : 0;
            shape.body.oval(23, 32, 24, 22).oval(30, 29, 16, 24).oval(19, 42.4, 10, 3.6);
            const FigPoint h{35, 18 + 1.2 * std::abs(lick) - 3 * wash};
            head(shape, h, 9, 1.2 - 1.5 * wash, earScale);
            const FigPoint rest{41, 25.5 + 0.8 * lick};
            // A point above the front eye, taken from the moving head. Blending by `wash` brings
            // the paw from its licking place to the face and back: at wash = 1 the head is at y 15
            // and the paw at (39, 10.95).
            const FigPoint target = add(h, 4, -4.05);
            const FigPoint p{rest.x + (target.x - rest.x) * wash,
                             rest.y + (target.y - rest.y) * wash};
            shape.legWidth = 3.4;
            leg(shape, {29.5, 32}, {29.5, kFloor});
            shape.liftedLeg.moveTo(34, 30).lineTo(p.x, p.y);
            shape.paws = {{29.5, kFloor}, p, {17, kFloor}};
            tail(shape, {15, 40}, {5, 42}, {3, 33}, {7 + 1.5 * std::sin(4 * M_PI * t), 25});
            shape.chest = CatRect{33, 29, 8, 14};
            shape.flank = {19, 29, 16, 16};
            shape.eyes[0] = add(h, -3, -1);
            shape.eyes[1] = add(h, 4, -1);
            shape.eyesShut = true;
            shape.noseTip = add(h, 2.5, 3.5);
            shape.wingRoot = {26, 22};
            // The tongue shows only in the part of each lick where the paw is lowered, never
            // during the wash.
            if (wash == 0 && lick > 0.2) {
                shape.tongue = add(p, -1.5, -2);
            }
            break;
        }
        case CatPose::crouch: {
            // The haunches sway once per cycle but lift twice, since the lift uses the absolute
            // value. The hind legs start from `q`, so they stay attached while their feet shuffle
            // less, by 0.6.
            const FigPoint q{15 + 0.8 * s, 33 - 1.4 * std::abs(s)};
            shape.body.oval(27, 37, 32, 11).oval(q.x, q.y, 14, 12);
            head(shape, {44, 31}, 7.5, 1.4, earScale);
            shape.legWidth = 3;
            const FigPoint legs[4][2] = {{{36, 39}, {40, kFloor}},
                                         {{38.5, 39}, {43.5, kFloor}},
                                         {{q.x - 2, q.y + 3}, {12 + 0.6 * s, kFloor}},
                                         {{q.x + 1.5, q.y + 3}, {16 + 0.6 * s, kFloor}}};
            for (const auto& l : legs) {
                leg(shape, l[0], l[1]);
                shape.paws.push_back(l[1]);
            }
            tail(shape, {10, 34}, {5, 35}, {2, 36.5}, {1 + 1.5 * s, 33 - 2 * std::abs(s)});
            shape.chest = CatRect{40, 38, 7, 6};
            shape.flank = {25, 33, 20, 7};
            shape.eyes[0] = {42.5, 30};
            shape.eyes[1] = {48, 30};
            shape.noseTip = {50.5, 33.5};
            shape.eyeSize = 0.85;
            shape.roundPupils = true;
            shape.wingRoot = {33, 32};
            break;
        }
        case CatPose::arch: {
            const double t = std::clamp(phase, 0.0, 1.0);
            static constexpr design::CubicCurve kEaseOutBack{0.175, 0.885, 0.32, 1.275};
            // Springs up in the first 12 percent, holds until 85 and then relaxes to 0. The curve
            // overshoots, so `a` passes 1 for a moment and `d` dips below 0.
            const double a = t < 0.12    ? kEaseOutBack(t / 0.12)
                             : t <= 0.85 ? 1
                                         : 1 - design::curves::easeIn((t - 0.85) / 0.15);
            // A tremble added to both the back and the belly line, only while the arch is held.
            const double j = t > 0.12 && t < 0.85 ? 0.3 * std::sin(40 * M_PI * t) : 0;
            // `e` is the height of the back and `k` that of the belly: y 11 and 21 at full arch,
            // 19 and 27 when relaxed. The outline runs forward along the back and returns along
            // the belly.
            const double d = 1 - a, e = 11 + 8 * d + j, k = 21 + 6 * d + j;
            shape.body.moveTo(10, 34)
                .cubicTo(9, e + 7, 18, e, 26, e)
                .cubicTo(34, e, 42, e + 7, 42, 32)
                .lineTo(37.5, 32)
                .cubicTo(37, k + 4, 32, k, 26, k)
                .cubicTo(20, k, 15, k + 4, 14.5, 34)
                .close();
            // The arch amount is also passed as `flat`, so the ears go back as the spine rises.
            const FigPoint h{45, 26 - a};
            head(shape, h, 7.5, -0.4, earScale, a);
            shape.legWidth = 3;
            const FigPoint legs[4][2] = {{{38.5, 30}, {38.5, kFloor}},
                                         {{41, 30}, {42, kFloor}},
                                         {{11.5, 32}, {11, kFloor}},
                                         {{14.5, 32}, {14.5, kFloor}}};
            for (const auto& l : legs) {
                leg(shape, l[0], l[1]);
                shape.paws.push_back(l[1]);
            }
            tail(shape, {11, e + 12}, {7, e + 6}, {6, e - 2 + 6 * d}, {8 + 2 * j, 2 + 12 * d});
            shape.chest = CatRect{40, 31, 6, 6};
            shape.flank = {26, e + 4, 22, 8};
            shape.eyes[0] = add(h, -1.5, -1);
            shape.eyes[1] = add(h, 4, -1);
            shape.noseTip = add(h, 6.5, 2.5);
            shape.eyeSize = 0.85;
            shape.roundPupils = true;
            shape.wingRoot = {32, e + 2};
            break;
        }
    }
    return shape;
}

}  // namespace kestrova::festive
