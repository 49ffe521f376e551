// The bat figures: flying, hanging upside down from a perch, peeking over an edge, and the fig
// it drops. Each painter is an immutable parameter set drawn in its box (top left at the current
// origin); hosts make a new one every frame and repaint only when it differs.
#pragma once

#include <cairomm/context.h>

#include <optional>

#include "design/color.h"

namespace kestrova::festive {

struct FlyingBatPainter {
    double flap = 0;  // 1 wings up, -1 wings down
    design::Argb color = 0xFF15111C;
    std::optional<design::Argb> customColor{};
    void paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const;
    friend bool operator==(const FlyingBatPainter&, const FlyingBatPainter&) = default;
};

struct HangingBatPainter {
    design::Argb color = 0xFF15111C;
    std::optional<design::Argb> customColor{};
    bool eyesClosed = false;
    bool happy = false;
    double stretch = 0;
    bool stretchRight = false;
    double yawn = 0;
    void paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const;
    friend bool operator==(const HangingBatPainter&, const HangingBatPainter&) = default;
};

struct PeekingBatPainter {
    design::Argb color = 0xFF15111C;
    std::optional<design::Argb> customColor{};
    bool eyesClosed = false;
    void paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const;
    friend bool operator==(const PeekingBatPainter&, const PeekingBatPainter&) = default;
};

struct BerryPainter {
    void paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const;
    friend bool operator==(const BerryPainter&, const BerryPainter&) = default;
};

// Fills the current path in `color`; with a custom colour adds a diagonal sheen over `bounds`
// (x0, y0, x1, y1) and a rim of width `rim`. The path is consumed.
void sheenFill(const Cairo::RefPtr<Cairo::Context>& cr, double x0, double y0, double x1, double y1,
               design::Argb color, std::optional<design::Argb> customColor, double rim = 1);
// Two eyes centred at width / 2 ± d on the line y: discs, or short lines when closed.
void batEyes(const Cairo::RefPtr<Cairo::Context>& cr, design::Argb color, bool closed, double width,
             double y, double d, double radius);

}  // namespace kestrova::festive
