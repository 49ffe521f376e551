/*
 * Pins the timing, opacity and barrier values that each page kind gets from transitionFor. The
 * opacity functions take that transition, a progress value and a direction, and the direction
 * decides which curve applies. In reverse, progress 1 is the fully shown page and 0 the closed
 * one.
 */
#include "app/router/page_transitions.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using std::chrono::milliseconds;

TEST(PageTransitions, TimingAndShapeOfEachPage) {
    struct Case {
        PageKind page;
        milliseconds forward;
        milliseconds reverse;
        bool opaque;
        double barrier;
    };
    const Case cases[] = {
        {PageKind::quickFade, milliseconds(140), milliseconds(140), true, 0},
        {PageKind::desktopOverlay, milliseconds(220), milliseconds(180), false, 0.24},
        {PageKind::editorOpen, milliseconds(130), milliseconds(110), true, 0},
        {PageKind::starMapExpand, milliseconds(460), milliseconds(300), true, 0},
    };
    for (const Case& c : cases) {
        const PageTransition timing = transitionFor(c.page);
        EXPECT_EQ(timing.forward, c.forward);
        EXPECT_EQ(timing.reverse, c.reverse);
        EXPECT_EQ(timing.opaque, c.opaque);
        // The barrier is checked at both ends of the forward run: it starts at zero and reaches
        // its full value at progress 1, which for pages without a barrier is also zero.
        EXPECT_DOUBLE_EQ(barrierOpacity(timing, 1.0, AnimationDirection::forward), c.barrier);
        EXPECT_DOUBLE_EQ(barrierOpacity(timing, 0.0, AnimationDirection::forward), 0.0);
    }
    EXPECT_TRUE(transitionFor(PageKind::desktopOverlay).barrierDismissible);
    EXPECT_DOUBLE_EQ(transitionFor(PageKind::desktopOverlay).slideFromX, -0.08);
}

TEST(PageTransitions, ShownOnPushPagesAnimateOnlyWhenClosed) {
    for (const PageKind page : {PageKind::quickFade, PageKind::editorOpen}) {
        const PageTransition timing = transitionFor(page);
        // Opening shows these pages at full opacity from the first frame, whatever the progress.
        for (const double t : {0.0, 0.3, 1.0}) {
            EXPECT_DOUBLE_EQ(pageOpacity(timing, t, AnimationDirection::forward), 1.0);
        }
        EXPECT_DOUBLE_EQ(pageOpacity(timing, 1.0, AnimationDirection::reverse), 1.0);
        EXPECT_DOUBLE_EQ(pageOpacity(timing, 0.0, AnimationDirection::reverse), 0.0);
        const double mid = pageOpacity(timing, 0.5, AnimationDirection::reverse);
        // The midpoint must lie above a linear fade, which would give exactly 0.5.
        EXPECT_GT(mid, 0.5) << "ease-out curves run ahead of time";
        EXPECT_LT(mid, 1.0);
    }
    // A default page fades both ways.
    EXPECT_LT(pageOpacity(transitionFor(PageKind::defaultPage), 0.1, AnimationDirection::forward),
              0.5);
}

TEST(PageTransitions, OverlayUsesEaseOutCubicInAndEaseInCubicOut) {
    const PageTransition timing = transitionFor(PageKind::desktopOverlay);
    const double in = pageOpacity(timing, 0.5, AnimationDirection::forward);
    const double out = pageOpacity(timing, 0.5, AnimationDirection::reverse);
    // Both directions are sampled at the same progress, so only the choice of curve can make the
    // results differ.
    EXPECT_NEAR(in, applyCurve(TransitionCurve::easeOutCubic, 0.5), 1e-12);
    EXPECT_NEAR(out, applyCurve(TransitionCurve::easeInCubic, 0.5), 1e-12);
    // These bounds also rule out a linear curve, which the comparison with applyCurve alone would
    // not.
    EXPECT_GT(in, 0.8);
    EXPECT_LT(out, 0.2);
    // Progress outside 0 to 1 is clamped to the nearer end and not extrapolated.
    EXPECT_DOUBLE_EQ(applyCurve(TransitionCurve::easeOut, -1), 0.0);
    EXPECT_DOUBLE_EQ(applyCurve(TransitionCurve::easeOut, 2), 1.0);
}

}  // namespace
}  // namespace kestrova
