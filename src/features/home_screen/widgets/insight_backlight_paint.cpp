/*
 * Draws three layers from the outside in, the blurred glow, the blurred ring and the crisp line,
 * with one shared sweep whose opacity alone differs between them.
 */
#include "features/home_screen/widgets/insight_backlight_paint.h"

#include <cmath>
#include <numbers>

#include "design/widgets/cairo_effects.h"

namespace kestrova::home {

namespace {

constexpr double kRadius = 12;

// Runs one step past the end, so the first colour also closes the circle and the sweep has no
// seam. Three colours give stops at 0, 1/3, 2/3 and 1.
design::Gradient stopsAt(const std::vector<design::Argb>& colors, double alphaScale) {
    design::Gradient stops;
    const double n = static_cast<double>(colors.size());
    for (std::size_t i = 0; i <= colors.size(); ++i) {
        const design::Argb c = colors[i % colors.size()];
        stops.push_back({static_cast<double>(i) / n,
                         design::withOpacity(c, design::opacityOf(c) * alphaScale)});
    }
    return stops;
}

}  // namespace

void paintInsightBacklight(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w,
                           double h, double phase, const std::vector<design::Argb>& colors) {
    // An empty colour list must stop here, as stopsAt takes an index modulo its size.
    if (w <= 0 || h <= 0 || colors.empty()) {
        return;
    }
    namespace dc = design::cairo;
    const double cx = x + w / 2;
    const double cy = y + h / 2;
    // Half the diagonal plus a margin: a 300 by 400 box gives 250 + 40 = 290.
    const double reach = std::hypot(w, h) / 2 + 40;
    // A phase of 0.25 is a quarter turn, and whole numbers look the same as 0.
    const double rotation = phase * 2 * std::numbers::pi;
    auto sweep = [&](double alphaScale) {
        return dc::sweepGradient(cx, cy, reach, stopsAt(colors, alphaScale), 0, rotation);
    };
    const double ox = x - 1.5;
    const double oy = y - 1.5;
    const double ow = w + 3;
    const double oh = h + 3;
    cr->save();
    // The soft glow: the grown shape filled, blurred wide.
    dc::paintBlurred(cr, {ox, oy, ow, oh}, 13.2, [&](const Cairo::RefPtr<Cairo::Context>& c) {
        dc::roundedRect(c, ox, oy, ow, oh, kRadius);
        c->set_source(sweep(0.162));
        c->fill();
    });
    // The ring, blurred less.
    dc::paintBlurred(cr, {ox - 2, oy - 2, ow + 4, oh + 4}, 6.652,
                     [&](const Cairo::RefPtr<Cairo::Context>& c) {
                         // The stroke reaches 1.872 beyond its path, half its width, so the
                         // blurred area is 2 larger on each side.
                         dc::roundedRect(c, ox, oy, ow, oh, kRadius);
                         c->set_source(sweep(0.4488));
                         c->set_line_width(3.744);
                         c->stroke();
                     });
    // The crisp inner line.
    dc::roundedRect(cr, x + 1, y + 1, w - 2, h - 2, kRadius);
    cr->set_source(sweep(0.3916));
    cr->set_line_width(1.2);
    cr->stroke();
    cr->restore();
}

}  // namespace kestrova::home
