// The drawing helpers Cairo lacks, written once for every drawn view: sweep (conic) gradients,
// Gaussian blur, colour matrices and soft box shadows, plus small conveniences for our colour
// and gradient values.
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <array>
#include <functional>

#include "design/color.h"
#include "design/prism/prism_effects.h"
#include "design/prism/prism_tokens.h"

namespace kestrova::design::cairo {

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, Argb color);
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                 double radius);

Cairo::RefPtr<Cairo::LinearGradient> linearGradient(double x0, double y0, double x1, double y1,
                                                    const Gradient& stops);
Cairo::RefPtr<Cairo::LinearGradient> linearGradient(const LinearGradientSpec& spec);
Cairo::RefPtr<Cairo::RadialGradient> radialGradient(double cx, double cy, double radius,
                                                    const Gradient& stops);

// A sweep gradient around (cx, cy) covering a disc of `radius`: the stops run clockwise from
// `startAngle` over a full turn (angles in radians, 0 pointing right), then the whole is turned
// by `rotation`. An image of the sweep (kept for reuse) placed and turned by the pattern's matrix:
// what is painted beyond 1.5 × `radius` takes the colour at the image's edge.
Cairo::RefPtr<Cairo::Pattern> sweepGradient(double cx, double cy, double radius,
                                            const Gradient& stops, double startAngle,
                                            double rotation);

// Blurs an ARGB32 image in place (three box passes, close to a Gaussian of `sigma`).
void gaussianBlur(const Cairo::RefPtr<Cairo::ImageSurface>& image, double sigma);

// Draws `paint` (in the caller's coordinates) blurred with `sigma` onto `cr`. `bounds` is
// x, y, w, h of what `paint` covers before blurring.
void paintBlurred(const Cairo::RefPtr<Cairo::Context>& cr, std::array<double, 4> bounds,
                  double sigma,
                  const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& paint);

// A 4 × 5 colour matrix (rows r, g, b, a; columns r, g, b, a, offset in 0..255) applied to
// every pixel of an ARGB32 image.
void applyColorMatrix(const Cairo::RefPtr<Cairo::ImageSurface>& image,
                      const std::array<double, 20>& matrix);

// A soft shadow of a rounded box: offset, blur radius (as CSS: sigma = radius / 2) and spread.
void boxShadow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
               double radius, Argb color, double dx, double dy, double blur, double spread);

}  // namespace kestrova::design::cairo
