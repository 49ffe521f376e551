/*
 * Paints a list of shape values onto a cairo context in list order, so later shapes lie over
 * earlier ones. The entry function clips to the rounded row, mirrors the drawing for right-to-left
 * and sends each shape to the painter for its type. Those painters share the helpers for faded
 * colours and disks and keep nothing between calls; the outer save and restore contains what they
 * change on the context.
 */
#include "features/ai/chat/widgets/ai_chat_row_landing_painter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <type_traits>

#include "design/widgets/cairo_effects.h"

namespace kestrova::ai {
namespace {

namespace landingCairo = design::cairo;
using design::Argb;

constexpr Argb kLandingBlue = 0xFF5EA5E8;
constexpr Argb kLandingViolet = 0xFFB69BF6;
constexpr Argb kLandingPink = 0xFFFFB4C8;
constexpr Argb kLandingGold = 0xFFFFD28A;
constexpr Argb kLandingWhite = 0xFFFFFFFF;

// The clamp keeps products such as 0.9 * strength in range: a strength of 1.2 would give 1.08 and
// is held at 1.
Argb landingFaded(Argb color, double alpha) {
    return design::withOpacity(color, std::clamp(alpha, 0.0, 1.0));
}

void landingDisk(const Cairo::RefPtr<Cairo::Context>& cr, LandingPoint at, double radius) {
    // Without a new sub-path, arc() would draw a line from any current point to the circle's
    // start. The path is left for the caller to fill or clip.
    cr->begin_new_sub_path();
    cr->arc(at.x, at.y, radius, 0, 2 * std::numbers::pi);
}

// The fill may simply paint everything, because the clip set before it cuts the paint to the disk.
void landingBlurredDisk(const Cairo::RefPtr<Cairo::Context>& cr, LandingPoint at, double radius,
                        double sigma,
                        const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& fill) {
    landingCairo::paintBlurred(cr, {at.x - radius, at.y - radius, 2 * radius, 2 * radius}, sigma,
                               [&](const Cairo::RefPtr<Cairo::Context>& ic) {
                                   landingDisk(ic, at, radius);
                                   ic->clip();
                                   fill(ic);
                               });
}

void paintLandingGlow(const Cairo::RefPtr<Cairo::Context>& cr, const LandingGlow& g) {
    landingBlurredDisk(cr, g.at, g.radius, 5, [&](const Cairo::RefPtr<Cairo::Context>& ic) {
        if (g.sweep) {
            const design::Gradient stops{
                {0, kLandingBlue}, {0.33, kLandingViolet}, {0.66, kLandingPink}, {1, kLandingBlue}};
            ic->set_source(landingCairo::sweepGradient(g.at.x, g.at.y, g.radius, stops, 0, 0));
            // The sweep's stops are opaque, so the glow's alpha is applied while painting; the
            // plain glow below carries it in its colour.
            ic->paint_with_alpha(g.alpha);
        } else {
            landingCairo::setColor(ic, landingFaded(g.color, g.alpha));
            ic->paint();
        }
    });
}

void paintLandingSheen(const Cairo::RefPtr<Cairo::Context>& cr, const LandingSheen& s, double h) {
    const double a = s.position;
    // The band leans by this much each way from its middle. With h = 50 the slant is 20, so the
    // top runs from a - 12 to a + 52 and the bottom from a - 52 to a + 12, 64 wide at both ends.
    const double slant = 0.4 * h;
    cr->save();
    cr->move_to(a - 32 + slant, 0);
    cr->line_to(a + 32 + slant, 0);
    cr->line_to(a + 32 - slant, h);
    cr->line_to(a - 32 - slant, h);
    cr->close_path();
    // Across the band: along its normal, so the colours run parallel to its slanted edges.
    const double nx = 1 / std::sqrt(1.64);
    const double ny = 0.8 / std::sqrt(1.64);
    // The distance from the middle line to an edge along the normal, about 25, is shorter than the
    // 32 measured across.
    const double half = 32 * nx;
    const double cx = a;
    const double cy = h / 2;
    const double k = s.strength;
    const design::Gradient stops{{0, landingFaded(kLandingBlue, 0)},
                                 {0.22, landingFaded(kLandingBlue, 0.2 * k)},
                                 {0.38, landingFaded(kLandingViolet, 0.18 * k)},
                                 {0.5, landingFaded(kLandingWhite, 0.75 * k)},
                                 {0.64, landingFaded(kLandingPink, 0.22 * k)},
                                 {0.8, landingFaded(kLandingGold, 0.16 * k)},
                                 {1, landingFaded(kLandingGold, 0)}};
    cr->set_source(landingCairo::linearGradient(cx - nx * half, cy - ny * half, cx + nx * half,
                                                cy + ny * half, stops));
    cr->fill();
    cr->set_line_width(1);
    landingCairo::setColor(cr, landingFaded(kLandingWhite, 0.9 * k));
    // This thin line follows the band's middle, where the gradient has its white stop.
    cr->move_to(a + slant, 0);
    cr->line_to(a - slant, h);
    cr->stroke();
    cr->restore();
}

void paintLandingStar(const Cairo::RefPtr<Cairo::Context>& cr, const LandingStar& s) {
    // A star this small is skipped whole, halo included.
    if (s.radius <= 0.5) {
        return;
    }
    landingBlurredDisk(cr, s.at, 0.7 * s.radius, 4, [&](const Cairo::RefPtr<Cairo::Context>& ic) {
        landingCairo::setColor(ic, landingFaded(s.halo, s.haloAlpha));
        ic->paint();
    });
    cr->save();
    for (int k = 0; k < 8; ++k) {
        const double angle = s.rotation + k * std::numbers::pi / 4;
        // Eight corners, 45 degrees apart, alternate between the full radius and 0.16 of it, which
        // makes four points: a radius of 10 puts the inner corners at 1.6.
        const double r = k % 2 == 0 ? s.radius : 0.16 * s.radius;
        const double x = s.at.x + r * std::cos(angle);
        const double y = s.at.y + r * std::sin(angle);
        k == 0 ? cr->move_to(x, y) : cr->line_to(x, y);
    }
    cr->close_path();
    landingCairo::setColor(cr, landingFaded(s.core, s.coreAlpha));
    cr->fill();
    cr->restore();
}

void paintLandingDot(const Cairo::RefPtr<Cairo::Context>& cr, const LandingDot& d) {
    landingDisk(cr, d.at, d.radius);
    landingCairo::setColor(cr, landingFaded(d.color, d.alpha));
    cr->fill();
}

void paintLandingTail(const Cairo::RefPtr<Cairo::Context>& cr, const LandingTail& t) {
    const double dx = t.head.x - t.from.x;
    const double dy = t.head.y - t.from.y;
    const double length = std::hypot(dx, dy);
    // With both ends on one spot there is no direction, and the divisions below would be by zero.
    if (length <= 0) {
        return;
    }
    // Half the width, at right angles to the tail. For dx = 30, dy = 40 and a width of 4 the
    // length is 50 and the offset is (-1.6, 1.2).
    const double nx = -dy / length * t.width / 2;
    const double ny = dx / length * t.width / 2;
    const design::Gradient stops{{0, landingFaded(kLandingBlue, 0)},
                                 {0.45, landingFaded(kLandingViolet, 0.45)},
                                 {0.8, landingFaded(kLandingPink, 0.8)},
                                 {1, kLandingWhite}};
    // The wedge is drawn twice, blurred and then sharp on top, so it takes its context as a
    // parameter. It narrows to a point at the tail's start and is widest at the head.
    const auto wedge = [&](const Cairo::RefPtr<Cairo::Context>& c) {
        c->move_to(t.from.x, t.from.y);
        c->line_to(t.head.x + nx, t.head.y + ny);
        c->line_to(t.head.x - nx, t.head.y - ny);
        c->close_path();
        c->set_source(landingCairo::linearGradient(t.from.x, t.from.y, t.head.x, t.head.y, stops));
        c->fill();
    };
    // The box is widened by the full width on each side, since the head's corners reach up to half
    // a width past the line between the ends.
    const double x0 = std::min(t.from.x, t.head.x) - t.width;
    const double y0 = std::min(t.from.y, t.head.y) - t.width;
    landingCairo::paintBlurred(cr, {x0, y0, std::abs(dx) + 2 * t.width, std::abs(dy) + 2 * t.width},
                               2.5, wedge);
    cr->save();
    wedge(cr);
    cr->restore();
}

void paintLandingHead(const Cairo::RefPtr<Cairo::Context>& cr, const LandingHead& h) {
    // The head's sizes are fixed; the scene sets only its place and its two opacities.
    landingBlurredDisk(cr, h.at, 5, 4, [&](const Cairo::RefPtr<Cairo::Context>& ic) {
        landingCairo::setColor(ic, landingFaded(kLandingViolet, h.glowAlpha));
        ic->paint();
    });
    landingDisk(cr, h.at, 1.7);
    landingCairo::setColor(cr, landingFaded(kLandingWhite, h.coreAlpha));
    cr->fill();
}

void paintLandingStreak(const Cairo::RefPtr<Cairo::Context>& cr, const LandingStreak& s) {
    cr->save();
    cr->set_line_width(1);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->move_to(s.from.x, s.from.y);
    cr->line_to(s.to.x, s.to.y);
    // The streak is clear at its start and reaches its full alpha at its end, so the order of the
    // two points matters.
    cr->set_source(landingCairo::linearGradient(
        s.from.x, s.from.y, s.to.x, s.to.y,
        {{0, landingFaded(kLandingBlue, 0)}, {1, landingFaded(kLandingWhite, s.alpha)}}));
    cr->stroke();
    cr->restore();
}

}  // namespace

void paintAiChatRowLanding(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                           const std::vector<LandingShape>& scene, bool rtl, double radius) {
    if (width <= 0 || height <= 0 || scene.empty()) {
        return;
    }
    cr->save();
    landingCairo::roundedRect(cr, 0, 0, width, height, radius);
    cr->clip();
    if (rtl) {
        // Together these send x to width - x: in a row 200 wide, 10 lands at 190. The flip alone
        // would put the scene at negative x, outside the clip. The clip is set before it and is
        // symmetric, so it fits both directions.
        cr->translate(width, 0);
        cr->scale(-1, 1);
    }
    for (const LandingShape& shape : scene) {
        std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, LandingGlow>) {
                    paintLandingGlow(cr, s);
                } else if constexpr (std::is_same_v<S, LandingSheen>) {
                    paintLandingSheen(cr, s, height);
                } else if constexpr (std::is_same_v<S, LandingStar>) {
                    paintLandingStar(cr, s);
                } else if constexpr (std::is_same_v<S, LandingDot>) {
                    paintLandingDot(cr, s);
                } else if constexpr (std::is_same_v<S, LandingTail>) {
                    paintLandingTail(cr, s);
                } else if constexpr (std::is_same_v<S, LandingHead>) {
                    paintLandingHead(cr, s);
                } else {
                    // Streaks take the last branch, so a type added to the variant needs its own
                    // branch above or it ends up here.
                    paintLandingStreak(cr, s);
                }
            },
            shape);
    }
    cr->restore();
}

}  // namespace kestrova::ai
