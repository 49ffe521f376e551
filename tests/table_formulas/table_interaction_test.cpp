// The interactive table's headless rules: band geometry, neighbours, selection moves, drops.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "document/formulas/table_interaction.h"

namespace kestrova::formulas {
namespace {

TEST(TableBand, CentresOnTheContentColumnWithGutters) {
    struct Case {
        double width;
        TableBand band;
    };
    // At 1000 the column is 1000 - 2 × 180 = 640 wide. The band starts 28 before it, at 152, and
    // ends 18 after it, so its width is 28 + 640 + 18 = 686.
    const std::vector<Case> cases = {
        {1000, {152, 686}},                   // side 180: handles 28 left, add strips 18 right
        {600, {0, 600}},                      // narrower than the column: the whole width
        {640, {0, 640}},    {696, {0, 686}},  // side 28: the handle gutter just fits
        {0, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tableBand(c.width), c.band) << c.width;
    }
    // An unbounded width can't be centred, since half of infinity would become the inset, so the
    // band starts at 0 and stays unbounded.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(tableBand(inf).leftInset, 0);
    EXPECT_EQ(tableBand(inf).width, inf);
}

TEST(TableNavigation, NeighboursWrapOnlyLeftAndRight) {
    using D = TableMoveDirection;
    struct Case {
        TableCellAddress from;
        D direction;
        bool wrap;
        std::optional<TableCellAddress> to;
    };
    // A 3 × 2 table.
    const std::vector<Case> cases = {
        {{1, 0}, D::left, true, TableCellAddress{0, 1}},
        {{1, 0}, D::left, false, std::nullopt},
        {{0, 0}, D::left, true, std::nullopt},
        {{0, 1}, D::right, true, TableCellAddress{1, 0}},
        {{2, 1}, D::right, true, std::nullopt},
        {{0, 0}, D::up, true, std::nullopt},
        {{2, 0}, D::down, true, std::nullopt},
        {{1, 1}, D::down, false, TableCellAddress{2, 1}},
        {{5, 0}, D::up, false, std::nullopt},  // outside the table
    };
    // The table size is passed as rows, then columns. Wrapping left from {1, 0} lands on the last
    // cell of the row above, {0, 1}; at the first and last cell there is nowhere to wrap to.
    for (const auto& c : cases) {
        EXPECT_EQ(neighbourCell(c.from, c.direction, c.wrap, 3, 2), c.to)
            << c.from.row << "," << c.from.column;
    }
    // With no cells at all, even a wrapping move has no target.
    EXPECT_EQ(neighbourCell({0, 0}, D::right, true, 0, 0), std::nullopt);
}

TEST(TableNavigation, ShiftMovesExtendFromTheAnchor) {
    const auto start = TableCellRange::cell(1, 1);
    const auto down = movedSelection(start, TableMoveDirection::down, true, false, 4, 3);
    ASSERT_TRUE(down);
    // A range keeps its anchor first and its moving end second, without sorting them.
    EXPECT_EQ(*down, (TableCellRange{1, 1, 2, 1}));
    const auto further = movedSelection(*down, TableMoveDirection::right, true, false, 4, 3);
    // The next step starts at the moving end, {2, 1} to {2, 2}, while the anchor stays at {1, 1}.
    // A plain move up also starts from that end and so reaches {1, 2}.
    EXPECT_EQ(*further, (TableCellRange{1, 1, 2, 2}));
    // Without Shift the selection collapses onto the target.
    EXPECT_EQ(*movedSelection(*further, TableMoveDirection::up, false, false, 4, 3),
              TableCellRange::cell(1, 2));
    // Down at the last row does nothing.
    EXPECT_FALSE(
        movedSelection(TableCellRange::cell(3, 0), TableMoveDirection::down, true, false, 4, 3));
}

TEST(TableNavigation, RangesClampIntoAReshapedTable) {
    // With 3 rows and 2 columns the highest valid indexes are 2 and 1, so the far corner {5, 4}
    // becomes {2, 1}.
    EXPECT_EQ(clampRange({0, 0, 5, 4}, 3, 2), (TableCellRange{0, 0, 2, 1}));
    // Each coordinate is clamped on its own: row -1 rises to 0 and column 3 drops to 1.
    EXPECT_EQ(clampRange({-1, 3, 1, 1}, 3, 2), (TableCellRange{0, 1, 1, 1}));
    // An empty table has no valid cell to clamp to, so the result is no range.
    EXPECT_EQ(clampRange({0, 0, 0, 0}, 0, 0), std::nullopt);
    // The last argument is the column count: columns 0 to 2 of 3 are whole rows, columns 0 to 1
    // are not.
    EXPECT_TRUE(rangeIsWholeRows({1, 0, 2, 2}, 3));
    EXPECT_FALSE(rangeIsWholeRows({1, 0, 2, 1}, 3));
    EXPECT_TRUE(rangeIsWholeColumns({0, 1, 3, 1}, 4));
    // The corners are given in reverse, so containment can't assume that the first one is the
    // upper left.
    EXPECT_TRUE(rangeContains({2, 2, 0, 0}, {1, 1}));
    EXPECT_FALSE(rangeContains({2, 2, 0, 0}, {3, 1}));
}

TEST(TableHandles, DropIndexAndNoOpDrops) {
    // The result is a gap between items, from 0 before the first to 3 after the last: it counts
    // the middles at or before the pointer, so 45 passes 10 and 30 and gives 2.
    const std::vector<double> middles = {10, 30, 50};
    EXPECT_EQ(dropIndexAt(0, middles), 0);
    EXPECT_EQ(dropIndexAt(10, middles), 1);  // on a middle: after it
    EXPECT_EQ(dropIndexAt(45, middles), 2);
    EXPECT_EQ(dropIndexAt(90, middles), 3);
    // Rows 1..2 dropped at their own block's ends stay; anywhere else moves.
    EXPECT_FALSE(handleDropMoves(1, 2, 1));
    // The block's last row is inclusive but the drop index is a gap, so gap 3 is directly behind
    // row 2 and changes nothing.
    EXPECT_FALSE(handleDropMoves(1, 2, 3));
    EXPECT_TRUE(handleDropMoves(1, 2, 0));
    EXPECT_TRUE(handleDropMoves(1, 2, 4));
}

TEST(TableToolbar, StyleLabels) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"tableHeader", "Header"}, {"paragraph", "Body"}, {"header1", "H1"},
        {"header2", "H2"},         {"header6", "H6"},     {"header7", "Body"},
        {"blockquote", "Quote"},   {"code", "Code"},      {"", "Body"},
    };
    // Types without a label of their own, such as "header7" or an empty one, fall back to "Body".
    for (const auto& [type, label] : cases) {
        EXPECT_EQ(tableCellStyleLabel(type), label) << type;
    }
}

}  // namespace
}  // namespace kestrova::formulas
