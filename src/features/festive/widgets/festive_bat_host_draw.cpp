// One frame of the bat host: where the bat is in its visit and which pose it takes, the fig, the
// hearts after petting, and the regions that take pointer input.
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"
#include "features/festive/bat_sightings.h"
#include "features/festive/widgets/bat_figures.h"
#include "features/festive/widgets/festive_bat_host.h"
#include "features/festive/widgets/festive_bat_motion.h"
#include "features/festive/widgets/friendship_widgets.h"

namespace kestrova::festive {

namespace {

using namespace motion;

bool darkTheme() {
    auto settings = Gtk::Settings::get_default();
    return settings && settings->property_gtk_application_prefer_dark_theme().get_value();
}

// `cx` and `cy` are the centre of the 40 by 28 figure. The offset is multiplied by `scale` because
// it is applied before the scaling, so the bat shrinks around its centre.
void drawFlying(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double scale,
                double flap, design::Argb color, std::optional<design::Argb> custom) {
    cr->save();
    cr->translate(cx - 20 * scale, cy - 14 * scale);
    cr->scale(scale, scale);
    FlyingBatPainter{flap, color, custom}.paint(cr, 40, 28);
    cr->restore();
}

// The path is drawn in a 24-unit box, so `x` and `y` are the top left corner of the heart, not its
// middle.
void drawHeart(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size,
               design::Argb color, double opacity) {
    cr->save();
    cr->translate(x, y);
    cr->scale(size / 24, size / 24);
    cr->move_to(12, 21);
    cr->curve_to(5, 15, 2, 11.5, 2, 8);
    cr->curve_to(2, 5, 4.5, 3, 7, 3);
    cr->curve_to(9, 3, 11, 4.5, 12, 6.5);
    cr->curve_to(13, 4.5, 15, 3, 17, 3);
    cr->curve_to(19.5, 3, 22, 5, 22, 8);
    cr->curve_to(22, 11.5, 19, 15, 12, 21);
    cr->close_path();
    design::cairo::setColor(cr, design::withOpacity(color, opacity));
    cr->fill();
    cr->restore();
}

// The wing unfurls, trembles and folds; the yawn comes at the end.
double stretchAmount(double s) {
    // `s` is the progress of the 2400 ms stretch: the wing is out at 0.18 (432 ms), trembles by at
    // most 6 % until 0.45 (1080 ms) and is folded at 0.6 (1440 ms). The rest of the time belongs
    // to the yawn.
    if (s <= 0 || s >= 0.6) {
        return 0;
    }
    if (s < 0.18) {
        return design::curves::easeOutCubic(s / 0.18);
    }
    if (s < 0.45) {
        return 1 - 0.06 * std::abs(std::sin(14 * M_PI * (s - 0.18)));
    }
    return 1 - design::curves::easeInCubic((s - 0.45) / 0.15);
}

double yawnAmount(double s) {
    // Half a sine wave: the mouth starts to open at 0.55, while the wing is still folding, is
    // widest at 0.775 and closes exactly at 1.
    return s > 0.55 && s < 1 ? std::sin(M_PI * (s - 0.55) / 0.45) : 0;
}

}  // namespace

bool FestiveBatHost::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const std::int64_t now = nowMs();
    const double W = get_width();
    const double H = get_height();
    // Both areas are rebuilt on every frame. A branch that leaves one empty, such as the flight
    // away or the flight to a perch, lets the pointer through to the page.
    batTouch_.reset();
    figTouch_.reset();
    if (!visit_) {
        BatSightings::instance().position.reset();
        updateInputShape();
        return true;
    }
    const Festive festive = deps_.festive();
    const bool dark = deps_.dark ? deps_.dark() : darkTheme();
    const design::Argb color = dark ? 0xFF4A3D5C : 0xFF15111C;
    const std::optional<design::Argb> custom =
        festive.batCompanion ? festive.batColor : std::nullopt;
    Visit& v = *visit_;
    const double stay = stay_.value(now);

    if (leave_.started()) {
        const double l = leave_.value(now);
        const auto [x, y] = bezier(leaveX_, leaveY_, leaveX_ - 30, leaveY_ - 50, W + 60, -50,
                                   design::curves::easeIn(l));
        v.cx = x;
        v.cy = y;
        drawFlying(cr, x, y, 1, std::sin(16 * M_PI * l), color, custom);
    } else if (v.kind == Kind::flyBy) {
        // The path runs from 40 px outside one edge to 40 px outside the other: with W = 800, x
        // goes from -40 to 840. The figure reaches 20 px either side of x, so it is out of view at
        // both ends.
        const double x = (W + 80) * (v.fromLeft ? stay : 1 - stay) - 40;
        const double y =
            0.35 * H + 26 * std::sin(3 * M_PI * stay) - 0.08 * H * std::sin(M_PI * stay);
        // With H = 600 and the visit half over, y is 210 - 26 - 48 = 136.
        v.cx = x;
        v.cy = y;
        drawFlying(cr, x, y, 1, std::sin(24 * M_PI * stay), color, custom);
        batTouch_ = touchArea(x - 20, y - 14, 40, 28);
    } else {
        const auto r = perchRect(v.perch, v.perchKey);
        if (!r) {
            // The perch went out of sight: the bat moves on or leaves.
            Glib::signal_idle().connect_once([this, alive = alive_, id = v.id] {
                // The call is deferred because `perchLost` can reset the visit that `v` refers to
                // during this frame. By the time it runs the host may be gone, hence the flag
                // checked before any member, or another visit may have begun, hence the id.
                // Several frames may queue this call, and the id stops the later ones from ending
                // the new visit.
                if (*alive && visit_ && visit_->id == id) {
                    perchLost();
                }
            });
            updateInputShape();
            return true;
        }
        if (v.kind == Kind::peek) {
            const double bx = r->x + r->w - 71, by = r->y - 28;
            // `b` is how far the bat has come up: it rises during the first 12 % of the stay and
            // sinks during the last 12 %. `easeOutBack` passes 1 on the way, which lifts the bat a
            // little too high for a moment.
            const double b = stay < 0.12    ? easeOutBack(stay / 0.12)
                             : stay >= 0.88 ? 1 - design::curves::easeIn((stay - 0.88) / 0.12)
                                            : 1;
            // Two full waves of 2 px that begin and end at zero, so the bat does not jump sideways
            // when the wiggle starts or stops.
            const double wiggle =
                stay > 0.25 && stay < 0.75 ? 2 * std::sin(8 * M_PI * (stay - 0.25)) : 0;
            cr->save();
            // The clip ends at the perch's top edge, so the lowered part of the bat is hidden and
            // it seems to rise from behind the perch.
            cr->rectangle(bx, by, 30, 28);
            cr->clip();
            cr->translate(bx + wiggle, by + (1 - b) * 28);
            const bool blink = (stay > 0.30 && stay < 0.32) || (stay > 0.70 && stay < 0.72);
            PeekingBatPainter{color, custom, blink}.paint(cr, 30, 28);
            cr->restore();
            v.cx = bx + 15;
            v.cy = by + 14;
            batTouch_ = touchArea(bx, by, 30, 28);
        } else {
            const bool sleep = v.kind == Kind::sleep;
            const double sw = sleep ? 18 : 24, sh = sleep ? 25 : 33;
            // A sleeping bat keeps to the middle half of the perch: an anchor of 0 lands at 25 %
            // of the width and 1 at 75 %. A hanging bat uses the anchor as a plain fraction of the
            // width.
            const double ax =
                sleep ? r->x + r->w * (0.25 + 0.5 * v.anchor) : r->x + r->w * v.anchor;
            const double ay = sleep ? r->y + r->h - 2 : r->y + r->h;
            const double tx = ax - sw / 2, ty = ay;
            // The mouth is set before the pose is chosen because a fig being eaten flies towards
            // it further down in this same frame.
            v.mouthX = tx + sw / 2;
            v.mouthY = ty + 0.85 * sh;
            const double a = arrive_.value(now);
            // The first 72 % of the arrival is the flight. In the remaining 28 % the bat already
            // hangs from the perch and its swing dies down.
            if (arrive_.running(now) && a < 0.72) {
                const double t = design::curves::easeOutCubic(a / 0.72);
                const double fx = v.from ? v.from->first : v.fromLeft ? -40 : W + 40;
                const double fy = v.from ? v.from->second : std::max(ay - 120, 24.0);
                // The flight ends 0.6 of the body height below the perch, and the curve's control
                // point lies another 70 px lower, so the bat dips and comes up to the perch from
                // below.
                const double gx = ax, gy = ay + 0.6 * sh;
                const auto [x, y] = bezier(fx, fy, (fx + gx) / 2, gy + 70, gx, gy, t);
                v.cx = x;
                v.cy = y;
                drawFlying(cr, x, y, 1 - 0.3 * t, std::sin(M_PI * a * (22 - 8 * t)), color, custom);
            } else {
                const bool waking = wake_.started();
                const bool eating = eat_.running(now);
                // `v.cx` and `v.cy` still hold the centre from the previous frame here; they are
                // updated after the pose is painted.
                const bool watching =
                    fig_ && fig_->held && std::hypot(fig_->x - v.cx, fig_->y - v.cy) < 150;
                // `asleep` itself stays set while the bat wakes, eats or watches a held fig; only
                // its look changes. It dozes again once these end, unless the flag has been
                // cleared meanwhile.
                const bool dozing = v.asleep && !waking && !watching && !eating;
                const double s = stretch_.running(now) ? stretch_.value(now) : 0;
                const double stretch = arrive_.running(now) ? 0 : stretchAmount(s);
                // A stay without an end shows its "z" and closed eyes from the start.
                const bool endless = v.lingering || isCompanion();
                double swing = 0;
                if (arrive_.running(now)) {
                    // `u` runs from 0 to 1 over the last 28 % of the arrival. The swing starts at
                    // 1.1 radians, carrying on in the direction of flight, and the cosine is zero
                    // at `u` = 1, so it passes into the resting sway without a jolt.
                    const double u = (a - 0.72) / 0.28;
                    const double fromX = v.from ? v.from->first : v.fromLeft ? -40 : W + 40;
                    swing =
                        (fromX > ax ? 1 : -1) * 1.1 * std::exp(-3.2 * u) * std::cos(2.5 * M_PI * u);
                } else if (waking) {
                    const double w = wake_.value(now);
                    swing = 0.22 * std::sin(7 * M_PI * w) * (1 - 0.5 * w);
                } else if (eating) {
                    swing = 0.1 * std::sin(10 * M_PI * eat_.value(now));
                } else if (watching) {
                    // The body leans towards the fig: one 75 px to the left gives 0.35 * 0.5 =
                    // 0.175 radians, and a positive angle moves the hanging body left.
                    swing = 0.35 * std::clamp((v.cx - fig_->x) / 150, -1.0, 1.0);
                } else if (dozing) {
                    swing = 0.05 * std::sin(4 * M_PI * stay);
                } else if (stretch > 0) {
                    swing = (stretchRight_ ? -0.08 : 0.08) * stretch;
                } else {
                    // Whole sine waves per pass of `stay` give zero at 0 and at 1, so a stay that
                    // starts over shows no jump.
                    swing = (sleep ? 0.07 : 0.12) * std::sin(6 * M_PI * stay);
                }
                HangingBatPainter p;
                p.color = color;
                p.customColor = custom;
                const bool blink = (stay > 0.30 && stay < 0.32) || (stay > 0.70 && stay < 0.72);
                // In a stay that ends, a dozing bat keeps its eyes open for the first 4 %, as if
                // it were just dropping off.
                p.eyesClosed = blink || (dozing && !(stay < 0.04 && !endless));
                p.happy = pet_.running(now) || eating;
                if (!arrive_.running(now)) {
                    p.stretch = stretch;
                    p.yawn = yawnAmount(s);
                    p.stretchRight = stretchRight_;
                }
                cr->save();
                // The rotation is around the middle of the top edge, where the bat holds on. The
                // touch area below is taken from the unrotated box and so does not swing along.
                cr->translate(tx + sw / 2, ty);
                cr->rotate(swing);
                cr->translate(-sw / 2, 0);
                p.paint(cr, sw, sh);
                cr->restore();
                v.cx = tx + sw / 2;
                v.cy = ty + sh / 2;
                if (dozing) {
                    // Four letters per stay, one after the other: each grows from size 9 to 12,
                    // rises 16 px and fades out before the next starts.
                    const double zp = std::fmod(4 * stay, 1.0);
                    const double o = endless ? 1 : std::clamp(stay / 0.08, 0.0, 1.0);
                    cr->save();
                    cr->select_font_face("Sans", Cairo::FONT_SLANT_NORMAL,
                                         Cairo::FONT_WEIGHT_NORMAL);
                    cr->set_font_size(9 + 3 * zp);
                    design::cairo::setColor(cr, design::withOpacity(0xFF8A8494, (1 - zp) * o));
                    cr->move_to(tx + sw + 6 * zp, ty + 12 - 16 * zp);
                    cr->show_text("z");
                    cr->restore();
                }
                batTouch_ = touchArea(tx, ty, sw, sh);
            }
        }
    }

    // Written on every frame without telling anyone: the cat reads it when it looks up.
    BatSightings::instance().position = SightedPoint{v.cx, v.cy};

    if (fig_) {
        Fig& f = *fig_;
        double scale = 1;
        if (f.eating) {
            // The fig travels from its start point to the mouth and shrinks by the same fraction,
            // so it vanishes exactly on arrival.
            const double e = design::curves::easeIn(eat_.value(now));
            f.x = f.startX + (v.mouthX - f.startX) * e;
            f.y = f.startY + (v.mouthY - f.startY) * e;
            scale = 1 - e;
        } else if (!f.held) {
            // A fall that is not running counts as finished, which keeps the fig lying on the
            // shelf. The shelf is worked out from the current height, so the fig follows a resized
            // window.
            const double fall = figFall_.running(now) ? figFall_.value(now) : 1;
            const double shelf = treatShelfY(H, 0);
            // The inner `max` keeps the upper bound from dropping below the lower one, which
            // `std::clamp` does not allow: a 30 px wide window gives 22 and 22 instead of 22 and
            // 8.
            f.x = std::clamp(f.startX, 22.0, std::max(22.0, W - 22));
            f.y = f.startY + (shelf - f.startY) * bounceOut(fall);
        } else {
            scale = 1.15;
        }
        cr->save();
        cr->translate(f.x, f.y);
        cr->scale(scale, scale);
        cr->translate(-11, -12);
        BerryPainter{}.paint(cr, 22, 24);
        cr->restore();
        // A fig being eaten gets no touch area, so it cannot be picked up again.
        if (!f.eating) {
            figTouch_ = BatHostRect{f.x - 22, f.y - 23, 44, 46};
        }
    }

    if (pet_.running(now)) {
        const double q = pet_.value(now);
        for (int i = 0; i < 3; ++i) {
            // The hearts start 0.15 apart and each takes 0.7 of the animation: the third runs from
            // 0.3 to 1.0 and ends together with it.
            if (q < 0.15 * i) {
                continue;
            }
            const double t = std::clamp((q - 0.15 * i) / 0.7, 0.0, 1.0);
            drawHeart(cr, v.cx + 11 * i - 11 + 4 * std::sin(2 * M_PI * t), v.cy - 18 - 42 * t,
                      9 + 4 * std::sin(M_PI * t), custom.value_or(0xFFE5577A), 1 - t);
        }
    }
    if (unlocked_.running(now)) {
        paintFriendsForGood(cr, v.cx, v.cy, unlocked_.value(now), dark ? 0xFF2A2730 : 0xFFF4F1EC,
                            dark ? 0xFFF4F1EC : 0xFF2A2730);
    }
    // This has to follow the drawing of both the bat and the fig, as the shape is made from the
    // areas they have just set.
    updateInputShape();
    return true;
}

}  // namespace kestrova::festive
