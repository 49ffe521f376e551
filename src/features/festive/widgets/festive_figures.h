// The festive figures drawn with Cairo in a box whose top left is the current origin: the web in
// a corner or hanging as a fan, the spider, a spider on its thread, loose wisps, the flying bat
// and the sparkle. Figures hold no state; a seed makes every irregularity repeatable.
#pragma once

#include <cairomm/context.h>

#include "design/color.h"

namespace kestrova::festive {

struct CobwebFigure {
    design::Argb color = 0;
    bool spider = false;
    int spokes = 5;  // at least 2
    int rings = 4;
    bool fan = false;  // a half web from the top centre; else a quarter web from the top left
    bool torn = false;
    int seed = 0;
};

// A web `width` wide: spokes of varied length, rings sagging toward the hub, the tear's gap in
// the outer rings with a loose thread, and the spider hanging below the middle spoke.
void paintCobweb(const Cairo::RefPtr<Cairo::Context>& cr, double width, const CobwebFigure& web);
// Eight legs and a body around (x, y); absolute sizes, in `color` at 0.9.
void paintSpider(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, design::Argb color);
void paintSpiderStrand(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h,
                       design::Argb color);
void paintCobwebWisps(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h,
                      design::Argb color, int seed);
// The bat in flight spanning the box's width; `flap` 1 is wings up, -1 wings down.
void paintFlyingBat(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double flap,
                    design::Argb color);
// The small ghost that rises, wobbling twice over its rise, at `opacity` (0 draws nothing).
struct GhostPainter {
    double progress = 0;
    double opacity = 1;
    void paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const;
    friend bool operator==(const GhostPainter&, const GhostPainter&) = default;
};

// A four-pointed star outline with a small one beside it.
void paintSparkle(const Cairo::RefPtr<Cairo::Context>& cr, double size, design::Argb color);

}  // namespace kestrova::festive
