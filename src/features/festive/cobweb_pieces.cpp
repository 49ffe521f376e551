/*
 * Turns a level and a seed into a fixed set of cobweb pieces, then places each piece for a given
 * moment of the sweep. cobwebPieces() picks one of four table variants and draws each piece's
 * details from a single generator, so the result depends on the order of the draws.
 * cobwebPlacement() is free of randomness and works from the finished piece and its index.
 */
#include "features/festive/cobweb_pieces.h"

#include <algorithm>
#include <cmath>

namespace kestrova::festive {

std::uint64_t FestiveRandom::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double FestiveRandom::nextDouble() {
    // The top 53 bits fill a double's precision exactly, so the result never rounds up to 1.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

int FestiveRandom::nextInt(int bound) {
    // A bound of 1 or less gives 0 without using up a number, so the sequence does not advance.
    return bound <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(bound));
}

namespace {

struct Shape {
    CobwebKind kind;
    int edge;  // 0: the chosen side, 1: the other side, 2: top
    double width;
    double height;  // 0: square
    bool spider;
};

// Each level's four variants, pieces in drawing order.
const std::vector<Shape>& variant(int level, int which) {
    using K = CobwebKind;
    // Changing, adding or reordering entries changes the webs that existing seeds produce.
    static const std::vector<Shape> kTable[3][4] = {
        {
            {{K::corner, 0, 18, 0, false}},
            {{K::wisp, 2, 40, 10, false}},
            {{K::strand, 2, 10, 24, false}},
            {{K::torn, 0, 20, 0, false}},
        },
        {
            {{K::corner, 0, 28, 0, true}, {K::corner, 1, 14, 0, false}},
            {{K::fan, 2, 34, 17, false}, {K::corner, 0, 14, 0, false}},
            {{K::torn, 0, 28, 0, false}, {K::strand, 2, 10, 30, false}},
            {{K::corner, 0, 26, 0, false}, {K::wisp, 2, 50, 12, false}},
        },
        {
            {{K::corner, 0, 38, 0, true},
             {K::corner, 1, 26, 0, false},
             {K::strand, 2, 10, 36, false}},
            {{K::fan, 2, 48, 24, true}, {K::corner, 0, 22, 0, false}, {K::torn, 1, 22, 0, false}},
            {{K::corner, 0, 36, 0, true}, {K::torn, 1, 30, 0, false}, {K::wisp, 2, 60, 14, false}},
            {{K::torn, 0, 40, 0, false},
             {K::fan, 2, 36, 18, false},
             {K::wisp, 2, 44, 12, false},
             {K::strand, 2, 10, 32, false}},
        },
    };
    // Level 1 reads the first row, and 7 reads the third like 3. `which` is not checked and must
    // be 0 to 3.
    return kTable[std::clamp(level, 1, 3) - 1][which];
}

double easeIn(double t) {
    return t * t * t;
}

}  // namespace

std::vector<CobwebPiece> cobwebPieces(int level, std::int64_t seed, double scale) {
    std::vector<CobwebPiece> pieces;
    if (level <= 0) {
        return pieces;
    }
    FestiveRandom random(seed);
    // From here on the order of the draws is part of the result: side, size, variant, then along,
    // spokes, rings and seed for each piece. An extra or moved draw alters everything after it.
    const bool leftFirst = random.nextBool();
    const CobwebEdge side = leftFirst ? CobwebEdge::left : CobwebEdge::right;
    const CobwebEdge other = leftFirst ? CobwebEdge::right : CobwebEdge::left;
    // One size factor for the whole set, from 0.85 up to 1.15 times `scale`, keeps the pieces in
    // proportion.
    const double u = scale * (0.85 + 0.3 * random.nextDouble());
    for (const Shape& shape : variant(level, random.nextInt(4))) {
        CobwebPiece p;
        p.kind = shape.kind;
        p.at = shape.edge == 0 ? side : shape.edge == 1 ? other : CobwebEdge::top;
        p.width = shape.width * u;
        p.height = (shape.height > 0 ? shape.height : shape.width) * u;
        p.spider = shape.spider;
        p.along = 0.25 + 0.5 * random.nextDouble();
        p.spokes = 4 + random.nextInt(3);
        p.rings = 3 + random.nextInt(3);
        p.seed = random.nextInt(1 << 30);
        pieces.push_back(p);
    }
    return pieces;
}

CobwebPlacement cobwebPlacement(const CobwebPiece& piece, std::size_t index, double areaWidth,
                                double sweep, double scale) {
    CobwebPlacement at;
    switch (piece.at) {
        case CobwebEdge::left:
            at.x = 0;
            break;
        case CobwebEdge::right:
            at.x = areaWidth - piece.width;
            break;
        case CobwebEdge::top:
            at.x = (areaWidth - piece.width) * piece.along;
            break;
    }
    // Each piece starts 0.12 of the sweep after the one before and all end together at 1. With
    // index 2 and sweep 0.62 the delay is 0.24, so b = 0.38 / 0.76 = 0.5; the piece has fallen
    // 0.125 * 90 = 11.25 times `scale` and its opacity is 0.875.
    const double delay = 0.12 * static_cast<double>(index);
    // A late piece whose delay reaches the whole sweep stays until the sweep ends.
    const double b =
        delay >= 1 ? (sweep >= 1 ? 1 : 0) : std::clamp((sweep - delay) / (1 - delay), 0.0, 1.0);
    // Side pieces drift inwards by 12; a top piece drifts away from the middle by at most 6, and
    // not at all when `along` is 0.5.
    const double drift = piece.at == CobwebEdge::left    ? 12
                         : piece.at == CobwebEdge::right ? -12
                                                         : (piece.along - 0.5) * 24;
    at.x += b * drift;
    at.y = easeIn(b) * 90 * scale;
    at.angle = b * drift / 17;
    at.opacity = 1 - easeIn(b);
    return at;
}

}  // namespace kestrova::festive
