// What the cat layer draws each frame, bottom to top: the broom, the cat, the cloud, the yarn
// ball, the sleep "z", the purr with its hearts, the bubbles, the treat and the celebration.
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"
#include "features/festive/widgets/cat_props.h"
#include "features/festive/widgets/festive_cat_host.h"
#include "features/festive/widgets/friendship_widgets.h"

namespace kestrova::festive {

namespace {

namespace cairo = design::cairo;
using Ctx = Cairo::RefPtr<Cairo::Context>;
namespace curves = design::curves;

// Fast at first and slow towards the end; used for a vehicle's arrival and for the cloud's fading.
constexpr design::CubicCurve kCatEaseOut{0.0, 0.0, 0.58, 1.0};
constexpr Argb kCatYarn = 0xFFE5577A;

// Fills a heart made of two mirrored curves, centred on (cx, cy). At size 9, s is 4.5: the tip
// lies about 4 px below the centre and the notch about 1.6 px above it.
void catHeart(const Ctx& cr, double cx, double cy, double size, Argb color, double opacity) {
    const double s = size / 2;
    cr->save();
    cr->translate(cx, cy);
    cr->begin_new_path();
    cr->move_to(0, s * 0.9);
    cr->curve_to(-s * 1.1, s * 0.1, -s * 0.9, -s * 0.9, 0, -s * 0.35);
    cr->curve_to(s * 0.9, -s * 0.9, s * 1.1, s * 0.1, 0, s * 0.9);
    cr->close_path();
    cairo::setColor(cr, design::withOpacity(color, opacity));
    cr->fill();
    cr->restore();
}

}  // namespace

// Reads the state without changing it. The time is taken once, so the animations sampled below
// belong to the same instant. p is the point between the cat's feet, and facing, 1 or -1, mirrors
// the horizontal offsets.
void FestiveCatHost::drawScene(const Ctx& cr) {
    const CatHostState& s = *state_;
    const std::int64_t now = s.nowMs();
    const Festive festive = deps_.festive();
    const bool dark = deps_.dark();
    const double loopV = s.loop.value(now);
    const double bob = std::sin(4 * M_PI * loopV);
    const double facing = s.facesRight() ? 1 : -1;
    const CatPoint p = s.pos();
    const bool present = s.present();

    // The vehicle, when one shows.
    std::optional<std::pair<CatRidePainter, CatPoint>> vehicle;
    if (present && s.ride.running(now)) {
        CatRidePainter v{s.rideKind(), s.facesRight(), 0, dark};
        CatPoint anchor = p;
        if (s.ridingAway()) {
            // The vehicle appears during the first fifth of the ride away: at 0.1 of the ride d is
            // 0.5 and it is half vanished. A broom also glides in from 160 px behind and 40 px
            // above; past 0.2 the clamp holds it exactly at the cat.
            const double d = std::clamp(s.ride.value(now) / 0.2, 0.0, 1.0);
            if (s.rideKind() == CatRide::broom) {
                const double k = 1 - kCatEaseOut(d);
                anchor = {p.x - facing * 160 * k, p.y - 40 * k};
            }
            v.vanish = 1 - d;
        }
        vehicle = {v, anchor};
    } else if (present && s.rideOff.running(now)) {
        const double t = s.rideOff.value(now);
        // Having dropped the cat off, the vehicle keeps the direction it came in, whichever way
        // the cat now faces.
        const bool right = s.dropOffAt().x >= s.rideFrom().x;
        CatRidePainter v{s.rideKind(), right, 0, dark};
        CatPoint anchor = s.dropOffAt();
        if (s.rideKind() == CatRide::broom) {
            const double e = curves::easeIn(t);
            // The broom speeds up to 220 px onward and 70 px higher, and fades over the last 40
            // percent: at t = 0.8 vanish is 0.5. The cloud fades where it stands.
            anchor = {anchor.x + (right ? 220 : -220) * e, anchor.y - 70 * e + 2.5 * bob};
            v.vanish = std::clamp((t - 0.6) / 0.4, 0.0, 1.0);
        } else {
            v.vanish = kCatEaseOut(t);
        }
        vehicle = {v, anchor};
    }
    // Must be called only while vehicle holds a value; both callers test that first. The 78 px
    // width is centred on the anchor.
    const auto drawVehicle = [&] {
        cr->save();
        cr->translate(vehicle->second.x - 39, vehicle->second.y - 6);
        vehicle->first.paint(cr, 78, 24);
        cr->restore();
    };
    // The broom goes under the cat and the cloud over it, which is why drawVehicle is called from
    // two places around the figure.
    if (vehicle && vehicle->first.ride == CatRide::broom) {
        drawVehicle();
    }

    // The purr trembles the figure by at most half a pixel, 30 times over its run.
    const double shake = s.purr.running(now) ? 0.5 * std::sin(60 * M_PI * s.purr.value(now)) : 0;
    const double figX = p.x - 28 + shake, figY = p.y - 44;
    const double actV = s.act.value(now);
    // Splits the act into seven equal rounds. The first quarter of a round is the paw's swipe and
    // the rest is the yarn ball rolling out and back, so the two take turns.
    const double swipe = std::fmod(actV * 7, 1.0);
    if (present) {
        CatPainter cat;
        cat.pose = s.pose();
        // Repeating poses take their phase from the loop, times a whole number so that the phase
        // does not jump when the loop wraps: 0.3 times 4 is 1.2, a phase of 0.2. Poses that run
        // once follow the act instead.
        switch (cat.pose) {
            case CatPose::walk:
                cat.phase = std::fmod(loopV * (s.zooming() ? 10 : 4), 1.0);
                break;
            case CatPose::scratch:
            case CatPose::crouch:
                cat.phase = std::fmod(loopV * 6, 1.0);
                break;
            case CatPose::stretch:
            case CatPose::leap:
            case CatPose::groom:
            case CatPose::arch:
                cat.phase = actV;
                break;
            default:
                cat.phase = loopV;
        }
        cat.facingRight = s.facesRight();
        cat.coat = s.wild() ? festive.wildCatCoat : festive.catCoat;
        cat.rimColor = coatOutline(cat.coat, dark);
        // Wings replace the hat on this day; the painter is not given both.
        if (festive.isActive(kHalloween, FestivePhase::day)) {
            cat.batWings = true;
        } else {
            cat.hat = s.hat();
        }
        cat.happy = s.purr.running(now) && cat.pose != CatPose::sleep;
        cat.blink = cat.pose == CatPose::sit && loopV > 0.62 && loopV < 0.65;
        cat.pawSwipe =
            cat.pose == CatPose::play && swipe < 0.25 ? std::sin(M_PI * swipe / 0.25) : 0;
        if (cat.pose != CatPose::sleep) {
            const CatPoint eye{p.x + 6 * facing, p.y - 30.8};
            // A bat in view wins over the pointer at whatever distance, while the pointer counts
            // only within 260 px of the eye. The gaze saturates at 50 px: a target 25 px to the
            // right gives 0.5, one 120 px away gives 1. A sleeping cat follows nothing.
            std::optional<CatPoint> target = deps_.batInView();
            if (!target && s.pointer() &&
                std::hypot(s.pointer()->x - eye.x, s.pointer()->y - eye.y) <= 260) {
                target = s.pointer();
            }
            if (target) {
                cat.gazeX = std::clamp((target->x - eye.x) / 50, -1.0, 1.0);
                cat.gazeY = std::clamp((target->y - eye.y) / 50, -1.0, 1.0);
            }
        }
        cr->save();
        // The origin is put at the feet before rotating, so the cat tilts about the point it
        // stands on. Multiplying by facing makes a positive tilt lift the side it looks towards,
        // left or right.
        cr->translate(p.x + shake, p.y);
        cr->rotate(-s.tilt() * facing);
        cr->translate(-28, -44);
        cat.paint(cr, 56, 44);
        cr->restore();
    }
    if (vehicle && vehicle->first.ride == CatRide::cloud) {
        drawVehicle();
    }

    if (present && s.pose() == CatPose::play) {
        // At an act of 0.25 the round is at 0.75, swing is about 0.87 and the ball is about 19 px
        // out from its rest place, 24 px ahead of the cat.
        const double swing = swipe >= 0.25 ? std::sin(M_PI * (swipe - 0.25) / 0.75) : 0;
        cr->save();
        cr->translate(p.x + (22 * swing + 24) * facing - 5, p.y - 10);
        // Painted as a group so the ball fades as one image, without its overlapping parts showing
        // through. The fade takes the last tenth of the act: 0.95 gives an alpha of 0.5.
        cr->push_group();
        // The rolled distance is divided by 31.4, about the circumference of a 10 px ball, so the
        // turning matches the travel: 22 px is 0.7 of a turn.
        YarnPainter{facing * 22 * swing / 31.4, kCatYarn}.paint(cr, 10, 10);
        cr->pop_group_to_source();
        cr->paint_with_alpha(actV >= 0.9 ? std::max(0.0, (1 - actV) * 10) : 1);
        cr->restore();
    }

    const Argb muted = dark ? 0xFFB9B3C4 : 0xFF6C6676;
    const auto text = [&](const std::string& t, double x, double y, double size, Argb color,
                          double opacity, bool italic, double boxWidth = -1, bool right = false) {
        auto layout = create_pango_layout(t);
        Pango::FontDescription font;
        font.set_family("Sans");
        // An absolute size is in device units, so the desktop's font resolution does not scale the
        // text out of its place beside the cat.
        font.set_absolute_size(size * PANGO_SCALE);
        if (italic) {
            font.set_style(Pango::STYLE_ITALIC);
        }
        layout->set_font_description(font);
        // Without a positive width the layout keeps its natural one, and alignment has no part to
        // play.
        if (boxWidth > 0) {
            layout->set_width(static_cast<int>(boxWidth * PANGO_SCALE));
            layout->set_alignment(right ? Pango::ALIGN_RIGHT : Pango::ALIGN_LEFT);
        }
        cr->move_to(x, y);
        cairo::setColor(cr, design::withOpacity(color, std::clamp(opacity, 0.0, 1.0)));
        layout->show_in_cairo_context(cr);
    };
    if (present && s.pose() == CatPose::sleep) {
        // Two letters rise per loop, one after the other. Halfway up, m is 0.5: the letter is 9 px
        // higher, 10.5 px in size and half faded.
        const double m = std::fmod(loopV * 2, 1.0);
        text("z", figX + (s.facesRight() ? 44 : 12) + 4 * m, figY + 18 - 18 * m, 9 + 3 * m, muted,
             1 - m, false);
    }
    if (present && s.purr.running(now)) {
        const double v = s.purr.value(now);
        const CatPoint anchor{p.x + 6 * facing, p.y - 44};
        text("prrr", anchor.x - 22, anchor.y - 6 - 16 * v, 10, muted, 1 - v, true);
        for (int i = 0; i < 2; ++i) {
            // The second heart starts at 0.2 and each takes 0.7 of the purr, so they end at 0.7
            // and 0.9. Past its end the clamp holds e at 1, where the opacity is 0.
            if (v < 0.2 * i) {
                continue;
            }
            const double e = std::clamp((v - 0.2 * i) / 0.7, 0.0, 1.0);
            catHeart(cr, anchor.x + 8 + 10 * i + 3 * std::sin(2 * M_PI * e), anchor.y - 4 - 36 * e,
                     9 + 3 * std::sin(M_PI * e), kCatYarn, 1 - e);
        }
    }
    if (present) {
        drawBubbles(cr, now, facing);
    }

    if (const auto& treat = s.treat(); present && treat) {
        CatPoint at = treat->position;
        double scale = treat->held ? 1.15 : 1;
        // Once eating starts, the treat flies from where it lay to the mouth and shrinks on the
        // way; its held scale no longer applies.
        if (s.eat.started()) {
            const double e = curves::easeIn(s.eat.value(now));
            const CatPoint mouth = s.mouthPoint();
            at = {treat->start.x + (mouth.x - treat->start.x) * e,
                  treat->start.y + (mouth.y - treat->start.y) * e};
            scale = 1 - e;
        }
        // A zero scale cannot be inverted and would put the cairo context into an error state, so
        // the swallowed treat is skipped.
        if (scale > 0) {
            cr->save();
            cr->translate(at.x, at.y);
            cr->scale(scale, scale);
            cr->translate(-13, -7.5);
            FishTreatPainter{}.paint(cr, 26, 15);
            cr->restore();
        }
    }
    // Does not ask for present, in step with on_draw, so the celebration can finish after the cat
    // has gone.
    if (s.unlocked.running(now)) {
        const CatPoint head = s.headPoint();
        paintFriendsForGood(cr, head.x, head.y, s.unlocked.value(now),
                            dark ? 0xFF2A2730 : 0xFFFFFFFF, dark ? 0xFFFFFFFF : 0xFF2A2730);
    }
}

// Draws the two spoken lines, 14 px ahead of the feet at head height. Their text hugs the anchor:
// it starts there when the cat faces right, and ends there when it faces left.
void FestiveCatHost::drawBubbles(const Ctx& cr, std::int64_t now, double facing) {
    const CatHostState& s = *state_;
    const CatPoint anchor{s.pos().x + 14 * facing, s.pos().y - 44};
    const Argb muted = deps_.dark() ? 0xFFB9B3C4 : 0xFF6C6676;
    const auto bubble = [&](const std::string& t, double width, double x, double moveY) {
        auto layout = create_pango_layout(t);
        Pango::FontDescription font;
        font.set_family("Sans");
        font.set_absolute_size(10 * PANGO_SCALE);
        font.set_style(Pango::STYLE_ITALIC);
        layout->set_font_description(font);
        layout->set_width(static_cast<int>(width * PANGO_SCALE));
        layout->set_alignment(s.facesRight() ? Pango::ALIGN_LEFT : Pango::ALIGN_RIGHT);
        const double left = s.facesRight() ? anchor.x : anchor.x - width;
        // Opaque up to 0.8, then fading without a step: 0.9 gives 0.5 and 1 gives 0.
        const double opacity = x < 0.8 ? 1 : std::max(0.0, (1 - x) * 5);
        cr->move_to(left, anchor.y - 8 + moveY);
        cairo::setColor(cr, design::withOpacity(muted, opacity));
        layout->show_in_cairo_context(cr);
    };
    if (s.chatter.running(now)) {
        const double x = s.chatter.value(now);
        static const char* const kEk[] = {"ek", "ek ek", "ek ek ek"};
        // Each third of the run adds a syllable: 0.5 gives index 1. At exactly 1 the floor is 3,
        // and the clamp keeps it inside the array.
        const int index = std::clamp(static_cast<int>(std::floor(3 * x)), 0, 2);
        bubble(kEk[index], 60, x, 1.2 * std::sin(36 * M_PI * x));
    }
    if (s.mrrp.running(now)) {
        const double x = s.mrrp.value(now);
        // Rises 14 px over its run, unlike the chatter, which trembles by 1.2 px in place.
        bubble("mrrp?", 44, x, -14 * x);
    }
}

}  // namespace kestrova::festive
