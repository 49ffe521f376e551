// Cairo painters of the prism look, each drawing into a box at the origin. Views and other
// painters (the media grip paints the facet on its own) call them with their animation values.
#pragma once

#include <cairomm/context.h>

#include "design/color_scheme.h"
#include "design/prism/prism_effects.h"

namespace kestrova::design::painters {

// The spinning spectral ring (busy indicator) in a square of `size`.
void prismRing(const Cairo::RefPtr<Cairo::Context>& cr, double size, double turn,
               double strokeWidth = 1.8);
// The status pill's dot: a spectral disc with a dark core, leaving a ring of `ringWidth`.
void prismRingDot(const Cairo::RefPtr<Cairo::Context>& cr, double diameter, double turn,
                  double ringWidth = 2.5);
// The refract line's turning four-pointed star with glow, core and sparks.
void prismFacet(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, double t,
                bool dark, PrismRefractPalette palette);
// A small flickering flame.
void prismFlame(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, double phase,
                bool dark);
// The beam that converges and bursts into a halo over a collapsing row.
void prismAbsorbDispersion(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                           double progress, Brightness brightness);
// A dark brushed panel under its content: drop shadow, gradient and hairline rim (the inset
// edge lines go over the content, see insetEdges).
void anodizedSurface(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                     double radius);
// A pair of 1-pixel strips: a lit top edge and a shaded bottom edge.
void insetEdges(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                Argb highlight, Argb shadow);

}  // namespace kestrova::design::painters
