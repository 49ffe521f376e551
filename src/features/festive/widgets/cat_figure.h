// The festive cat, drawn by one painter wherever it shows (the visiting cat, the black cat's
// crossing, the friendship card and the coat picker): a pure function of its parameters, laid
// out in a 56 × 44 design box facing right and scaled to the size it is given.
#pragma once

#include <cairomm/context.h>

#include <optional>

#include "features/festive/cat_coat.h"

namespace kestrova::festive {

enum class CatPose { sit, sleep, walk, leap, stretch, scratch, groom, crouch, arch, play };
enum class CatHat { witch, party };

struct CatPainter {
    CatPose pose = CatPose::sit;
    double phase = 0;
    bool facingRight = true;
    CatCoat coat = catCoatOf(CatSkin::black);
    std::optional<Argb> rimColor{};
    std::optional<CatHat> hat{};
    bool happy = false;
    bool blink = false;
    double pawSwipe = 0;
    double gazeX = 0, gazeY = 0;
    bool batWings = false;

    void paint(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const;
    friend bool operator==(const CatPainter&, const CatPainter&) = default;
};

}  // namespace kestrova::festive
