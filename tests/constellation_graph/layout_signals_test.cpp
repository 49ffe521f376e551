#include <gtest/gtest.h>

#include <cmath>

#include "constellation_graph/graph_fixture.h"
#include "features/constellation_graph/logic/constellation_layout.h"
#include "features/constellation_graph/logic/constellation_signals.h"

namespace kestrova::constellation {
namespace {

using Input = std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>;

Input folderNotes(std::int64_t folder, std::int64_t firstId, int count) {
    Input in;
    for (int i = 0; i < count; ++i) {
        in.emplace_back(firstId + i, folder);
    }
    return in;
}

double nearestPair(const ConstellationLayout& layout) {
    double best = 1e18;
    const auto& p = layout.positions();
    for (std::size_t i = 0; i < p.size(); ++i) {
        for (std::size_t j = i + 1; j < p.size(); ++j) {
            best = std::min(best, distance(p[i].second, p[j].second));
        }
    }
    return best;
}

TEST(ConstellationLayout, EmptyInputKeepsTheDefaultRing) {
    ConstellationLayout layout;
    layout.update({});
    EXPECT_TRUE(layout.positions().empty());
    EXPECT_EQ(layout.ringCentre(), (Point{6000, 6000}));
    EXPECT_EQ(layout.ringRadiusX(), 900);
    EXPECT_EQ(layout.ringRadiusY(), 700);
}

TEST(ConstellationLayout, FirstFolderSitsAtTheWorldCentreAndRadiusFollowsItsSize) {
    ConstellationLayout layout;
    auto in = folderNotes(3, 1, 7);
    auto more = folderNotes(4, 100, 8);
    in.insert(in.end(), more.begin(), more.end());
    layout.update(in);
    EXPECT_EQ(*layout.folderCentre(3), (Point{6000, 6000}));
    EXPECT_DOUBLE_EQ(*layout.folderRadius(3), 150);
    EXPECT_NEAR(*layout.folderRadius(4), 54 * std::sqrt(8.0), 1e-9);
    EXPECT_NEAR(*layout.folderRadius(4), 152.7, 0.05);
    EXPECT_LE(distance(*layout.position(1), {6000, 6000}), 17 * 1.13);
    EXPECT_GT(distance(*layout.folderCentre(3), *layout.folderCentre(4)), 150 + 152.7 + 120);
}

TEST(ConstellationLayout, SecondFolderKeepsItsClearance) {
    ConstellationLayout layout;
    auto in = folderNotes(1, 1, 3);
    auto more = folderNotes(2, 10, 3);
    in.insert(in.end(), more.begin(), more.end());
    layout.update(in);
    EXPECT_GE(distance(*layout.folderCentre(1), *layout.folderCentre(2)), 420);
}

TEST(ConstellationLayout, CrowdingBoundaryIsExactlyTwentyEight) {
    ConstellationLayout layout;
    layout.occupy({1000, 1000});
    EXPECT_FALSE(layout.isCrowded({1028, 1000}));
    EXPECT_TRUE(layout.isCrowded({1027.999, 1000}));
    // Across a cell edge, diagonally.
    EXPECT_FALSE(
        layout.isCrowded({1000 + 28 / std::sqrt(2.0) + 1e-9, 1000 + 28 / std::sqrt(2.0) + 1e-9}));
    EXPECT_TRUE(layout.isCrowded({1019, 1019}));
}

TEST(ConstellationLayout, SameInputTwiceChangesNothing) {
    ConstellationLayout layout;
    Input in = folderNotes(5, 1, 20);
    for (int i = 0; i < 10; ++i) {
        in.emplace_back(100 + i, std::nullopt);
    }
    layout.update(in);
    const auto before = layout.positions();
    const auto cursor = layout.ringCursor();
    const double rx = layout.ringRadiusX();
    layout.update(in);
    EXPECT_EQ(layout.positions(), before);
    EXPECT_EQ(layout.ringCursor(), cursor);
    EXPECT_EQ(layout.ringRadiusX(), rx);
}

TEST(ConstellationLayout, UnfiledNotesLieOnTheRingBand) {
    ConstellationLayout layout;
    Input in;
    for (int i = 1; i <= 40; ++i) {
        in.emplace_back(i, std::nullopt);
    }
    layout.update(in);
    for (const auto& [id, p] : layout.positions()) {
        const double dx = (p.x - 6000) / 900;
        const double dy = (p.y - 6000) / 700;
        const double s = std::hypot(dx, dy);
        EXPECT_GE(s, 0.93 - 1e-9) << id;
        EXPECT_LT(s, 1.09 + 1e-9) << id;
    }
}

TEST(ConstellationLayout, ReturningNoteKeepsItsPlaceAndNewNotesMoveNothing) {
    ConstellationLayout layout;
    layout.update(folderNotes(1, 1, 5));
    const auto p3 = *layout.position(3);
    auto without = folderNotes(1, 1, 5);
    without.erase(without.begin() + 2);
    without.emplace_back(9, 1);
    layout.update(without);
    layout.update(folderNotes(1, 1, 5));
    EXPECT_EQ(*layout.position(3), p3);
    EXPECT_NE(*layout.position(9), p3);
}

// The ring band holds a bounded number of stars; past it the search moves out instead of
// spinning for ever on the UI thread.
TEST(ConstellationLayout, ThousandsOfUnfiledNotesAreAllPlaced) {
    for (int count : {2000, 10000}) {
        ConstellationLayout layout;
        Input in;
        for (int i = 1; i <= count; ++i) {
            in.emplace_back(i, std::nullopt);
        }
        layout.update(in);
        ASSERT_EQ(layout.positions().size(), static_cast<std::size_t>(count));
        EXPECT_GT(layout.ringBand(), 0);
        if (count == 2000) {
            EXPECT_GE(nearestPair(layout), 28);
        }
        for (const auto& [id, p] : layout.positions()) {
            ASSERT_GE(p.x, 50);
            ASSERT_GE(p.y, 50);
        }
    }
}

TEST(ConstellationSignals, SpreadTable) {
    using testing::snapshotOf;
    struct Case {
        const char* name;
        std::vector<std::pair<std::int64_t, std::int64_t>> links;
        std::int64_t start;
        int maxHops;
        HopList want;
    };
    const std::vector<Case> cases = {
        {"triangle", {{1, 2}, {1, 3}, {2, 3}}, 1, 8, {{1, 2, 1}, {1, 3, 1}, {2, 3, 2}}},
        {"chain, two hops", {{1, 2}, {2, 3}, {3, 4}}, 1, 2, {{1, 2, 1}, {2, 3, 2}}},
        {"one hop", {{1, 2}, {3, 1}, {2, 3}}, 1, 1, {{1, 2, 1}, {1, 3, 1}}},
        {"no links", {{2, 3}}, 1, 8, {}},
        {"not in the graph", {{1, 2}}, 99, 8, {}},
        {"self and dangling links", {{1, 1}, {1, 77}, {1, 2}}, 1, 8, {{1, 2, 1}}},
        {"linked twice", {{1, 2}, {2, 1}}, 1, 8, {{1, 2, 1}}},
    };
    for (const auto& c : cases) {
        const ConstellationSignals signals(snapshotOf(testing::nodes(4), c.links));
        EXPECT_EQ(signals.hopsFrom(c.start, c.maxHops), c.want) << c.name;
    }
}

}  // namespace
}  // namespace kestrova::constellation
