// The cobweb pieces: the same note always gets the same webs, each level draws from its own
// variants, and a sweep carries the pieces away one after another.
#include "features/festive/cobweb_pieces.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrova::festive {
namespace {

bool samePieces(const std::vector<CobwebPiece>& a, const std::vector<CobwebPiece>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].at != b[i].at || a[i].width != b[i].width ||
            a[i].seed != b[i].seed || a[i].along != b[i].along) {
            return false;
        }
    }
    return true;
}

TEST(CobwebPieces, ASeedAlwaysGivesTheSamePiecesAndNotesDiffer) {
    EXPECT_TRUE(cobwebPieces(0, 5, 1).empty());
    EXPECT_TRUE(cobwebPieces(-1, 5, 1).empty());
    EXPECT_TRUE(samePieces(cobwebPieces(2, 41, 1), cobwebPieces(2, 41, 1)));
    int differing = 0;
    for (std::int64_t id = 1; id <= 20; ++id) {
        differing += samePieces(cobwebPieces(3, id, 1), cobwebPieces(3, id + 1, 1)) ? 0 : 1;
    }
    EXPECT_GE(differing, 15) << "neighbouring notes usually wear different webs";
}

TEST(CobwebPieces, EachLevelDrawsFromItsOwnVariantsWithinTheirRanges) {
    // Level 1 is one piece, level 2 two, level 3 (and above) three or four.
    std::set<std::size_t> counts[4];
    for (std::int64_t id = 0; id < 200; ++id) {
        for (int level = 1; level <= 3; ++level) {
            const auto pieces = cobwebPieces(level, id, 1);
            counts[level].insert(pieces.size());
            for (const CobwebPiece& p : pieces) {
                EXPECT_GE(p.spokes, 4);
                EXPECT_LE(p.spokes, 6);
                EXPECT_GE(p.rings, 3);
                EXPECT_LE(p.rings, 5);
                EXPECT_GE(p.along, 0.25);
                EXPECT_LT(p.along, 0.75);
                // 10..60 before the note's own factor of 0.85..1.15.
                EXPECT_GE(p.width, 10 * 0.85 - 1e-9);
                EXPECT_LE(p.width, 60 * 1.15 + 1e-9);
                if (p.kind == CobwebKind::corner || p.kind == CobwebKind::torn) {
                    EXPECT_NE(p.at, CobwebEdge::top);
                    EXPECT_DOUBLE_EQ(p.width, p.height);
                } else {
                    EXPECT_EQ(p.at, CobwebEdge::top);
                }
            }
        }
    }
    EXPECT_EQ(counts[1], (std::set<std::size_t>{1}));
    EXPECT_EQ(counts[2], (std::set<std::size_t>{2}));
    EXPECT_EQ(counts[3], (std::set<std::size_t>{3, 4}));
    EXPECT_TRUE(samePieces(cobwebPieces(7, 12, 1), cobwebPieces(3, 12, 1)));
    // Scale multiplies every size.
    const auto one = cobwebPieces(2, 12, 1);
    const auto big = cobwebPieces(2, 12, 2.6);
    EXPECT_NEAR(big[0].width, one[0].width * 2.6, 1e-9);
}

TEST(CobwebPieces, PiecesRestAtTheirEdgeAndFallOneAfterAnother) {
    CobwebPiece left;
    left.width = left.height = 20;
    CobwebPiece right = left;
    right.at = CobwebEdge::right;
    CobwebPiece top = left;
    top.at = CobwebEdge::top;
    top.along = 0.75;

    EXPECT_DOUBLE_EQ(cobwebPlacement(left, 0, 300, 0, 1).x, 0);
    EXPECT_DOUBLE_EQ(cobwebPlacement(right, 0, 300, 0, 1).x, 280);
    EXPECT_DOUBLE_EQ(cobwebPlacement(top, 0, 300, 0, 1).x, 210);
    const CobwebPlacement rest = cobwebPlacement(left, 0, 300, 0, 1);
    EXPECT_DOUBLE_EQ(rest.y, 0);
    EXPECT_DOUBLE_EQ(rest.opacity, 1);

    // At the end of a sweep the first piece has fallen 90 px, drifted off its edge and faded.
    const CobwebPlacement fallen = cobwebPlacement(left, 0, 300, 1, 1);
    EXPECT_DOUBLE_EQ(fallen.y, 90);
    EXPECT_DOUBLE_EQ(fallen.x, 12);
    EXPECT_DOUBLE_EQ(fallen.opacity, 0);
    EXPECT_DOUBLE_EQ(cobwebPlacement(right, 0, 300, 1, 1).x, 268);
    EXPECT_DOUBLE_EQ(cobwebPlacement(left, 0, 300, 1, 2.6).y, 234);

    // The second piece starts 12 % later: still at rest when the first has begun.
    EXPECT_GT(cobwebPlacement(left, 0, 300, 0.1, 1).y, 0);
    EXPECT_DOUBLE_EQ(cobwebPlacement(left, 1, 300, 0.1, 1).y, 0);
    EXPECT_DOUBLE_EQ(cobwebPlacement(left, 3, 300, 1, 1).opacity, 0);
}

}  // namespace
}  // namespace kestrova::festive
