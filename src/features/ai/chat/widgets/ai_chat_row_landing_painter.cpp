#include "features/ai/chat/widgets/ai_chat_row_landing_painter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <type_traits>

#include "design/widgets/cairo_effects.h"

namespace kestrova::ai {
namespace {

namespace dc = design::cairo;
using design::Argb;

constexpr Argb kBlue = 0xFF5EA5E8;
constexpr Argb kViolet = 0xFFB69BF6;
constexpr Argb kPink = 0xFFFFB4C8;
constexpr Argb kGold = 0xFFFFD28A;
constexpr Argb kWhite = 0xFFFFFFFF;

Argb faded(Argb color, double alpha) {
    return design::withOpacity(color, std::clamp(alpha, 0.0, 1.0));
}

void disk(const Cairo::RefPtr<Cairo::Context>& cr, LandingPoint at, double radius) {
    cr->begin_new_sub_path();
    cr->arc(at.x, at.y, radius, 0, 2 * std::numbers::pi);
}

void blurredDisk(const Cairo::RefPtr<Cairo::Context>& cr, LandingPoint at, double radius,
                 double sigma,
                 const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& fill) {
    dc::paintBlurred(cr, {at.x - radius, at.y - radius, 2 * radius, 2 * radius}, sigma,
                     [&](const Cairo::RefPtr<Cairo::Context>& ic) {
                         disk(ic, at, radius);
                         ic->clip();
                         fill(ic);
                     });
}

void glow(const Cairo::RefPtr<Cairo::Context>& cr, const LandingGlow& g) {
    blurredDisk(cr, g.at, g.radius, 5, [&](const Cairo::RefPtr<Cairo::Context>& ic) {
        if (g.sweep) {
            const design::Gradient stops{{0, kBlue}, {0.33, kViolet}, {0.66, kPink}, {1, kBlue}};
            ic->set_source(dc::sweepGradient(g.at.x, g.at.y, g.radius, stops, 0, 0));
            ic->paint_with_alpha(g.alpha);
        } else {
            dc::setColor(ic, faded(g.color, g.alpha));
            ic->paint();
        }
    });
}

void sheen(const Cairo::RefPtr<Cairo::Context>& cr, const LandingSheen& s, double h) {
    const double a = s.position;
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
    const double half = 32 * nx;
    const double cx = a;
    const double cy = h / 2;
    const double k = s.strength;
    const design::Gradient stops{{0, faded(kBlue, 0)},
                                 {0.22, faded(kBlue, 0.2 * k)},
                                 {0.38, faded(kViolet, 0.18 * k)},
                                 {0.5, faded(kWhite, 0.75 * k)},
                                 {0.64, faded(kPink, 0.22 * k)},
                                 {0.8, faded(kGold, 0.16 * k)},
                                 {1, faded(kGold, 0)}};
    cr->set_source(
        dc::linearGradient(cx - nx * half, cy - ny * half, cx + nx * half, cy + ny * half, stops));
    cr->fill();
    cr->set_line_width(1);
    dc::setColor(cr, faded(kWhite, 0.9 * k));
    cr->move_to(a + slant, 0);
    cr->line_to(a - slant, h);
    cr->stroke();
    cr->restore();
}

void star(const Cairo::RefPtr<Cairo::Context>& cr, const LandingStar& s) {
    if (s.radius <= 0.5) {
        return;
    }
    blurredDisk(cr, s.at, 0.7 * s.radius, 4, [&](const Cairo::RefPtr<Cairo::Context>& ic) {
        dc::setColor(ic, faded(s.halo, s.haloAlpha));
        ic->paint();
    });
    cr->save();
    for (int k = 0; k < 8; ++k) {
        const double angle = s.rotation + k * std::numbers::pi / 4;
        const double r = k % 2 == 0 ? s.radius : 0.16 * s.radius;
        const double x = s.at.x + r * std::cos(angle);
        const double y = s.at.y + r * std::sin(angle);
        k == 0 ? cr->move_to(x, y) : cr->line_to(x, y);
    }
    cr->close_path();
    dc::setColor(cr, faded(s.core, s.coreAlpha));
    cr->fill();
    cr->restore();
}

void dot(const Cairo::RefPtr<Cairo::Context>& cr, const LandingDot& d) {
    disk(cr, d.at, d.radius);
    dc::setColor(cr, faded(d.color, d.alpha));
    cr->fill();
}

void tail(const Cairo::RefPtr<Cairo::Context>& cr, const LandingTail& t) {
    const double dx = t.head.x - t.from.x;
    const double dy = t.head.y - t.from.y;
    const double length = std::hypot(dx, dy);
    if (length <= 0) {
        return;
    }
    const double nx = -dy / length * t.width / 2;
    const double ny = dx / length * t.width / 2;
    const design::Gradient stops{
        {0, faded(kBlue, 0)}, {0.45, faded(kViolet, 0.45)}, {0.8, faded(kPink, 0.8)}, {1, kWhite}};
    const auto wedge = [&](const Cairo::RefPtr<Cairo::Context>& c) {
        c->move_to(t.from.x, t.from.y);
        c->line_to(t.head.x + nx, t.head.y + ny);
        c->line_to(t.head.x - nx, t.head.y - ny);
        c->close_path();
        c->set_source(dc::linearGradient(t.from.x, t.from.y, t.head.x, t.head.y, stops));
        c->fill();
    };
    const double x0 = std::min(t.from.x, t.head.x) - t.width;
    const double y0 = std::min(t.from.y, t.head.y) - t.width;
    dc::paintBlurred(cr, {x0, y0, std::abs(dx) + 2 * t.width, std::abs(dy) + 2 * t.width}, 2.5,
                     wedge);
    cr->save();
    wedge(cr);
    cr->restore();
}

void head(const Cairo::RefPtr<Cairo::Context>& cr, const LandingHead& h) {
    blurredDisk(cr, h.at, 5, 4, [&](const Cairo::RefPtr<Cairo::Context>& ic) {
        dc::setColor(ic, faded(kViolet, h.glowAlpha));
        ic->paint();
    });
    disk(cr, h.at, 1.7);
    dc::setColor(cr, faded(kWhite, h.coreAlpha));
    cr->fill();
}

void streak(const Cairo::RefPtr<Cairo::Context>& cr, const LandingStreak& s) {
    cr->save();
    cr->set_line_width(1);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->move_to(s.from.x, s.from.y);
    cr->line_to(s.to.x, s.to.y);
    cr->set_source(dc::linearGradient(s.from.x, s.from.y, s.to.x, s.to.y,
                                      {{0, faded(kBlue, 0)}, {1, faded(kWhite, s.alpha)}}));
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
    dc::roundedRect(cr, 0, 0, width, height, radius);
    cr->clip();
    if (rtl) {
        cr->translate(width, 0);
        cr->scale(-1, 1);
    }
    for (const LandingShape& shape : scene) {
        std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, LandingGlow>) {
                    glow(cr, s);
                } else if constexpr (std::is_same_v<S, LandingSheen>) {
                    sheen(cr, s, height);
                } else if constexpr (std::is_same_v<S, LandingStar>) {
                    star(cr, s);
                } else if constexpr (std::is_same_v<S, LandingDot>) {
                    dot(cr, s);
                } else if constexpr (std::is_same_v<S, LandingTail>) {
                    tail(cr, s);
                } else if constexpr (std::is_same_v<S, LandingHead>) {
                    head(cr, s);
                } else {
                    streak(cr, s);
                }
            },
            shape);
    }
    cr->restore();
}

}  // namespace kestrova::ai
