// The processing sheet's drag to dismiss: the 10 px axis lock, the rubber band and the 130 px
// projected release.
#include "features/home_screen/logic/processing_sheet_drag.h"

#include <gtest/gtest.h>

namespace kestrova::home {
namespace {

TEST(SheetDrag, LocksAfterTenPixels) {
    ProcessingSheetDrag drag;
    drag.start();
    drag.update(0, 9);
    EXPECT_EQ(drag.axis(), SheetDismissAxis::none);
    EXPECT_EQ(drag.offsetY(), 0);
    drag.update(0, 1);  // 10 px: locks and moves by the whole travel
    EXPECT_EQ(drag.axis(), SheetDismissAxis::vertical);
    EXPECT_DOUBLE_EQ(drag.offsetY(), 10);
    drag.update(30, 5);  // the other axis stays at 0
    EXPECT_DOUBLE_EQ(drag.offsetX(), 0);
    EXPECT_DOUBLE_EQ(drag.offsetY(), 15);

    drag.cancel();
    drag.start();
    drag.update(-8, 3);
    drag.update(-4, 1);
    EXPECT_EQ(drag.axis(), SheetDismissAxis::horizontal);
    EXPECT_DOUBLE_EQ(drag.offsetX(), -12);
    EXPECT_DOUBLE_EQ(drag.offsetY(), 0);
}

TEST(SheetDrag, RubberBandNeverPassesItsReach) {
    ProcessingSheetDrag drag;
    drag.start();
    drag.update(0, -10);  // up: against the band
    EXPECT_LT(drag.offsetY(), 0);
    EXPECT_GT(drag.offsetY(), -10);
    for (int i = 0; i < 200; ++i) {
        drag.update(0, -50);
    }
    EXPECT_GT(drag.offsetY(), -260 * 0.55);
    drag.cancel();
    drag.start();
    for (int i = 0; i < 200; ++i) {
        drag.update(0, 50);
    }
    EXPECT_GT(drag.offsetY(), 260);
    EXPECT_LT(drag.offsetY(), 260 + 260 * 0.55);
    EXPECT_DOUBLE_EQ(ProcessingSheetDrag::rubberBand(100, 0, 260), 100);
    EXPECT_NEAR(drag.opacity(), 0.84, 1e-9);
}

TEST(SheetDrag, ReleaseProjectsTheFlick) {
    struct Case {
        double dy, vy;
        bool closes;
    };
    const Case cases[] = {
        {40, 400, true},    // a quick flick from 40 px passes 130 when projected
        {120, 0, false},    // at rest short of 130 springs back
        {140, 0, true},     // at rest past 130
        {140, -300, false}  // flung back up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        ProcessingSheetDrag drag;
        drag.start();
        drag.update(0, c.dy);
        const SheetRelease r = drag.end(0, c.vy);
        EXPECT_EQ(r.close, c.closes);
        EXPECT_EQ(drag.axis(), SheetDismissAxis::none);
        if (c.closes) {
            EXPECT_EQ(r.axis, SheetDismissAxis::vertical);
        } else {
            EXPECT_EQ(drag.offsetY(), 0);
        }
    }
    ProcessingSheetDrag drag;
    drag.start();
    drag.update(-100, 0);
    EXPECT_TRUE(drag.end(-200, 0).close);
    drag.start();
    drag.update(5, 0);  // never locked
    EXPECT_FALSE(drag.end(-5000, 0).close);
}

}  // namespace
}  // namespace kestrova::home
