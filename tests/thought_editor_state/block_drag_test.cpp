// The drop arithmetic of block dragging as tables: target slots around the thresholds, the drop
// index counted after removal, edge scrolling and media drops.
#include <gtest/gtest.h>

#include "features/thought_editor/state/block_drag.h"

namespace kestrova::thought_editor {
namespace {

// Three 20-pixel blocks at document indices 0, 1, 2 (centres 10, 30, 50).
const std::vector<DragSlot> kThree = {{0, 20, 0}, {20, 40, 1}, {40, 60, 2}};

TEST(BlockDrag, TargetSlotAndDropIndexTable) {
    struct Case {
        std::size_t source;
        double centre;
        std::size_t target;
        std::optional<std::size_t> drop;
    };
    const std::vector<Case> cases = {
        {0, 10, 0, std::nullopt},    // not moved
        {0, 19.9, 0, std::nullopt},  // the second block's threshold is 20
        {0, 20.1, 1, 1},             // past it: second, first, third
        {0, 45, 2, 2},               // to the end
        {2, 41, 2, std::nullopt},    // still below the second block's threshold (40)
        {2, 39, 1, 1},               // above it: first, third, second
        {2, 15, 0, 0},               // to the top
        {1, 5, 0, 0},
        {1, 55, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " @" + std::to_string(c.centre));
        const std::size_t target = blockDragTargetSlot(kThree, c.source, c.centre);
        EXPECT_EQ(target, c.target);
        EXPECT_EQ(blockDragDropIndex(kThree, c.source, target), c.drop);
    }
}

TEST(BlockDrag, DropIndexSkipsBlocksThatAreNotSlots) {
    // Text blocks at document indices 0, 2 and 4 (embeds between them are not slots).
    const std::vector<DragSlot> slots = {{0, 20, 0}, {30, 50, 2}, {60, 80, 4}};
    EXPECT_EQ(blockDragDropIndex(slots, 0, 1), 3u);  // before the block at 4, after removal 3
    EXPECT_EQ(blockDragDropIndex(slots, 0, 2), 4u);  // after the last
    EXPECT_EQ(blockDragDropIndex(slots, 2, 0), 0u);
    EXPECT_EQ(blockDragDropIndex(slots, 2, 1), 2u);
}

TEST(BlockDrag, EdgeScroll) {
    EXPECT_DOUBLE_EQ(dragEdgeScrollStep(0, 500), -12);
    EXPECT_DOUBLE_EQ(dragEdgeScrollStep(28, 500), -6);
    EXPECT_DOUBLE_EQ(dragEdgeScrollStep(250, 500), 0);
    EXPECT_DOUBLE_EQ(dragEdgeScrollStep(500, 500), 12);
    EXPECT_DOUBLE_EQ(dragEdgeScrollStep(-1, 500), 0);  // outside the view
}

}  // namespace
}  // namespace kestrova::thought_editor
