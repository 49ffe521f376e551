// The cobwebs over a note untouched for a month or more: which pieces a level gets (webs, a
// spider on its thread, loose wisps), where each hangs, and how they fall when swept away. Every
// choice comes from a generator seeded with the note id, so a note always wears the same webs.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrova::festive {

// A small deterministic generator (splitmix64): the same seed gives the same numbers everywhere.
class FestiveRandom {
  public:
    explicit FestiveRandom(std::int64_t seed) : state_(static_cast<std::uint64_t>(seed)) {}
    double nextDouble();     // uniform in [0, 1)
    int nextInt(int bound);  // uniform in [0, bound)
    bool nextBool() { return nextInt(2) == 1; }

  private:
    std::uint64_t next();
    std::uint64_t state_;
};

enum class CobwebKind { corner, fan, strand, torn, wisp };
enum class CobwebEdge { left, right, top };

struct CobwebPiece {
    CobwebKind kind = CobwebKind::corner;
    CobwebEdge at = CobwebEdge::left;
    double width = 0, height = 0;
    bool spider = false;
    double along = 0.5;  // 0.25..0.75 along the top edge, for top pieces
    int spokes = 4;      // 4..6
    int rings = 3;       // 3..5
    int seed = 0;        // for the figure's own irregularities
};

// The pieces of `level` (0: none; 3 and above alike) for a note id at `scale`.
std::vector<CobwebPiece> cobwebPieces(int level, std::int64_t seed, double scale);

struct CobwebPlacement {
    double x = 0, y = 0;  // the piece's top left in the decorated area
    double angle = 0;     // turned about its centre, in radians
    double opacity = 1;
};

// Piece `index` over an area `areaWidth` wide while a sweep stands at `sweep` (0: at rest, 1:
// fallen): the pieces drop one after another, drifting away from their edge and fading.
CobwebPlacement cobwebPlacement(const CobwebPiece& piece, std::size_t index, double areaWidth,
                                double sweep, double scale);

}  // namespace kestrova::festive
