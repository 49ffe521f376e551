// The layout of one cat pose in the 56 × 44 design box: what the cat painter fills, strokes and
// marks. Rebuilt for every paint from the pose, its phase and the coat's ear size.
#pragma once

#include <optional>
#include <vector>

#include "features/festive/widgets/cat_figure.h"
#include "features/festive/widgets/figure_path.h"

namespace kestrova::festive {

struct CatRect {
    double cx = 0, cy = 0, w = 0, h = 0;  // an oval area by its centre and size
    double left() const { return cx - w / 2; }
    double top() const { return cy - h / 2; }
};

struct CatShape {
    FigurePath body;
    FigurePath legs;
    FigurePath liftedLeg;
    double legWidth = 3;
    FigurePath tail;
    FigurePath innerEars;
    FigPoint headCenter;
    double headRadius = 8;
    FigPoint eyes[2];
    FigPoint noseTip;
    bool eyesShut = false;
    double eyeSize = 1;
    bool roundPupils = false;
    std::vector<FigPoint> paws;
    std::optional<CatRect> chest;
    CatRect flank;
    FigPoint wingRoot;
    std::optional<FigPoint> tongue;
};

CatShape catLayout(CatPose pose, double phase, double pawSwipe, double earScale);

}  // namespace kestrova::festive
