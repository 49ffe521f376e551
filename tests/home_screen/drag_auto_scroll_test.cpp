// The note list's scrolling near its edges during a drag: the zones, the speeds across them and
// the steps that stop at the ends of the list.
#include "features/home_screen/logic/drag_auto_scroll.h"

#include <gtest/gtest.h>

namespace kestrova::home {
namespace {

TEST(DragAutoScroll, SpeedRunsFrom120AtAZonesInnerEdgeTo540AtTheListsEdge) {
    const struct {
        double y, height, speed;
    } cases[] = {
        {300, 600, 0},     // the middle
        {61, 600, 0},      // just inside, below the top zone (60 px: a tenth)
        {60, 0, 0},        // no list
        {60, 600, -120},   // the top zone's inner edge
        {30, 600, -330},   // half way into it
        {0, 600, -540},    // the list's edge
        {-40, 600, -540},  // above the list: no faster
        {540, 600, 120},   // the bottom zone's inner edge
        {600, 600, 540},   // the list's edge
        {700, 600, 540},   // below it
        {24, 100, -120},   // a short list keeps a 24 px zone
        {50, 40, 540},     // shorter than both zones: past the end, the bottom one
        {12, 40, -330},    // the zones overlap: the top one wins
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(dragAutoScrollSpeed(c.y, c.height), c.speed)
            << "y " << c.y << " of " << c.height;
    }
}

TEST(DragAutoScroll, AStepMovesBySpeedAndTimeAndStopsAtTheEnds) {
    EXPECT_DOUBLE_EQ(dragAutoScrollStep(100, 540, 0.016, 1000), 100 + 540 * 0.016);
    EXPECT_DOUBLE_EQ(dragAutoScrollStep(100, -120, 0.5, 1000), 40);
    EXPECT_DOUBLE_EQ(dragAutoScrollStep(10, -540, 0.5, 1000), 0);
    EXPECT_DOUBLE_EQ(dragAutoScrollStep(990, 540, 0.5, 1000), 1000);
    EXPECT_DOUBLE_EQ(dragAutoScrollStep(100, 540, -1, 1000), 100) << "time never runs back";
}

TEST(DragAutoScroll, OnlyTheEndInTheWayItScrollsEndsIt) {
    const struct {
        double offset, speed, max;
        bool atEnd;
    } cases[] = {
        {1000, 540, 1000, true},    // at the bottom, going down
        {1000, -120, 1000, false},  // at the bottom, going up
        {0, -540, 1000, true},      // at the top, going up
        {0, 120, 1000, false},      // at the top, going down
        {999.9, 540, 1000, false},  // a tenth of a pixel short is not the end
        {0, 540, -50, true},        // a list shorter than its page cannot scroll
        {500, 0, 1000, true},       // no speed, nothing to do
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dragAutoScrollAtEnd(c.offset, c.speed, c.max), c.atEnd)
            << c.offset << " at " << c.speed << " px/s of " << c.max;
    }
    // Steps a fraction of a millisecond apart move by next to nothing, and the list goes on.
    const double next = dragAutoScrollStep(400, 540, 0.0002, 1000);
    EXPECT_LT(next - 400, 0.5);
    EXPECT_FALSE(dragAutoScrollAtEnd(next, 540, 1000));
}

}  // namespace
}  // namespace kestrova::home
