// The things the visiting cat uses, each drawn in its own box like the cat itself: the cloud or
// broom it rides (78 × 24), the ball of yarn it bats (10 × 10) and the fish treat (26 × 15).
#pragma once

#include <cairomm/context.h>

#include "design/color.h"

namespace kestrova::festive {

enum class CatRide { broom, cloud };

struct CatRidePainter {
    CatRide ride = CatRide::cloud;
    bool facingRight = true;
    double vanish = 0;  // 0 fully shown; 1 gone (a cloud narrows, breaks up and rises first)
    bool dark = false;

    void paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const;
    friend bool operator==(const CatRidePainter&, const CatRidePainter&) = default;
};

// A cloud's puff at `vanish`: where its centre moved and how large it still is, in the 78-wide
// box's units.
struct CloudPuff {
    double x = 0, y = 0, r = 0;
};
CloudPuff cloudPuff(double x, double y, double r, double vanish, double boxWidth = 78);

struct YarnPainter {
    double roll = 0;  // turns
    design::Argb color = 0xFFE5577A;

    void paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const;
    friend bool operator==(const YarnPainter&, const YarnPainter&) = default;
};

struct FishTreatPainter {
    void paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const;
    friend bool operator==(const FishTreatPainter&, const FishTreatPainter&) = default;
};

}  // namespace kestrova::festive
