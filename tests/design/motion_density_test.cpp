/*
 * Checks the parts of the design layer that turn input and time into state: density from window
 * size, touch or pointer mode from events, and springs, presses, controllers and curves from
 * elapsed seconds. Nothing here waits on a real clock; the tests pass time in through tick() or
 * sample a simulation at a given time, so results are repeatable. Final values are mostly compared
 * exactly, because animations must land on their target and not merely near it.
 */
#include <gtest/gtest.h>

#include "design/chrome/pointer_modality.h"
#include "design/density.h"
#include "design/motion/app_motion.h"
#include "design/motion/easing.h"
#include "design/motion/pressable.h"
#include "design/motion/spring_value.h"

namespace kestrova::design {
namespace {

// The limit is 600 on the shorter side: 599x900 is touch although the flag says pointer, and
// 600x900 is pointer although the flag says touch. A zero side doesn't count as small; 0x400 gives
// pointer.
TEST(Density, ShorterSideDecides) {
    struct Case {
        double w, h;
        bool touch;
        AppDensity expected;
    };
    for (const Case& c :
         {Case{599, 900, false, AppDensity::touch}, Case{600, 900, true, AppDensity::pointer},
          Case{900, 599, false, AppDensity::touch}, Case{0, 0, true, AppDensity::pointer},
          Case{0, 400, false, AppDensity::pointer}}) {
        EXPECT_EQ(resolveDensity(c.touch, c.w, c.h), c.expected) << c.w << "x" << c.h;
    }
    EXPECT_EQ(toString(AppDensity::touch), "AppDensity.touch");
    EXPECT_EQ(sizesOf(AppDensity::touch).iconButtonSize, 44);
    EXPECT_EQ(sizesOf(AppDensity::pointer).rowPadding, (Insets{10, 9, 10, 10}));
    // The line height is a multiple of the font size: 18 / 13.5, about 1.333.
    EXPECT_DOUBLE_EQ(sizesOf(AppDensity::pointer).bodyLineHeight * 13.5, 18);
}

// A stylus counts as touch. Listeners hear only real changes, so the five events give two calls:
// the stylus going down and the mouse hovering.
TEST(PointerModality, OnlyDownAndHoverOfKnownDevicesChangeIt) {
    PointerModality m;
    int calls = 0;
    m.addListener([&](bool) { ++calls; });
    m.handleEvent(PointerEventKind::move, PointerDeviceKind::touch);
    EXPECT_FALSE(m.isTouch());
    m.handleEvent(PointerEventKind::down, PointerDeviceKind::stylus);
    EXPECT_TRUE(m.isTouch());
    m.handleEvent(PointerEventKind::down, PointerDeviceKind::touch);  // same value: no notice
    m.handleEvent(PointerEventKind::hover, PointerDeviceKind::unknown);
    EXPECT_TRUE(m.isTouch());
    m.handleEvent(PointerEventKind::hover, PointerDeviceKind::mouse);
    EXPECT_FALSE(m.isTouch());
    EXPECT_EQ(calls, 2);
}

// The numbers follow stiffness = (2 * pi / response)^2 and damping = 2 * ratio * sqrt(stiffness)
// at mass 1. For the sheet, a response of 0.3 gives 438.65, and a ratio of 0.8 gives 33.51.
TEST(Springs, CoefficientsFromRatioAndResponse) {
    EXPECT_NEAR(AppSprings::snappy().stiffness, 584.0, 0.05);
    EXPECT_NEAR(AppSprings::snappy().damping, 48.33, 0.01);
    EXPECT_NEAR(AppSprings::sheet().stiffness, 438.65, 0.01);
    EXPECT_NEAR(AppSprings::sheet().damping, 33.51, 0.01);
    EXPECT_EQ(AppSprings::snappy().mass, 1);
}

// The three springs cover critical, under- and over-damping, which need different solutions of the
// motion.
TEST(Springs, SimulationSettlesOnTarget) {
    for (const SpringDescription& s :
         {AppSprings::snappy(), AppSprings::sheet(), AppSprings::spring(2.0, 0.3)}) {
        const SpringSimulation sim(s, 0, 1, 0);
        EXPECT_NEAR(sim.x(0), 0, 1e-9);
        EXPECT_NEAR(sim.dx(0), 0, 1e-9);
        EXPECT_TRUE(sim.isDone(3.0));
        EXPECT_FALSE(sim.isDone(0.05));
    }
    // The under-damped sheet spring overshoots.
    const SpringSimulation sheet(AppSprings::sheet(), 0, 1, 0);
    double peak = 0;
    // At a ratio of 0.8 the peak is about 1.015, near 0.25 s, so 5 ms steps can't miss it.
    for (double t = 0; t < 1; t += 0.005) {
        peak = std::max(peak, sheet.x(t));
    }
    EXPECT_GT(peak, 1.0);
}

// animateTo returns true when nothing is left to animate. 0.0005 is close enough to the starting
// value to be taken at once, without a tick.
TEST(SpringValue, AnimateToCurrentValueAtRestCompletesAtOnce) {
    SpringValue v(AppSprings::snappy());
    EXPECT_TRUE(v.animateTo(0.0005));
    EXPECT_FALSE(v.isAnimating());
    EXPECT_EQ(v.value(), 0.0005);
    EXPECT_FALSE(v.animateTo(1.0));
    // The count caps the loop at two simulated seconds, so a spring that never settles fails the
    // test instead of hanging it.
    for (int i = 0; i < 120 && v.isAnimating(); ++i) {
        v.tick(1.0 / 60);
    }
    EXPECT_FALSE(v.isAnimating());
    EXPECT_EQ(v.value(), 1.0);
    // Unbounded: a jump outside 0..1 is kept.
    v.jumpTo(-0.5);
    EXPECT_EQ(v.value(), -0.5);
}

// The press survives a move of 9 and is cancelled by one of 11. Reduced motion swaps the shrinking
// for a dimming that needs no tick.
TEST(Pressable, CancelDistanceAndReducedMotion) {
    Pressable p;
    p.down(0, 0);
    p.move(9, 0);
    p.move(0, 0);
    EXPECT_TRUE(p.pressed());
    p.move(11, 0);
    EXPECT_FALSE(p.pressed());
    p.move(0, 0);  // moving back does not resume
    EXPECT_FALSE(p.pressed());
    p.up();

    Pressable reduced;
    reduced.setReducedMotion(true);
    reduced.down(5, 5);
    EXPECT_DOUBLE_EQ(reduced.opacity(), 0.72);
    EXPECT_DOUBLE_EQ(reduced.scale(), 1.0);
    reduced.up();
    EXPECT_DOUBLE_EQ(reduced.opacity(), 1.0);

    Pressable moving;
    moving.down(0, 0);
    for (int i = 0; i < 60; ++i) {
        moving.tick(1.0 / 60);
    }
    EXPECT_NEAR(moving.scale(), 0.985, 1e-6);
    EXPECT_DOUBLE_EQ(moving.opacity(), 1.0);
}

// A quarter of the 2.4 s period gives 0.25. The last argument is the value to rest at, and the
// restart carries on from there.
TEST(AppMotion, BreatheStopsAtRestUnderReducedMotionAndRestarts) {
    AnimationController c(2.4);
    AppMotion::breathe(c, false);
    EXPECT_TRUE(c.isAnimating());
    c.tick(0.6);
    EXPECT_NEAR(c.value(), 0.25, 1e-9);
    AppMotion::breathe(c, true, 0.7);
    EXPECT_FALSE(c.isAnimating());
    EXPECT_EQ(c.value(), 0.7);
    AppMotion::breathe(c, false, 0.7);
    EXPECT_TRUE(c.isAnimating());
    c.tick(2.4);  // one full period wraps back to where it was
    EXPECT_NEAR(c.value(), 0.7, 1e-9);
}

TEST(AnimationController, BackAndForthAndOneShotCompletion) {
    AnimationController c(1.0);
    c.repeat(/*reverse=*/true);
    // One second up and 0.25 s back down gives 0.75.
    c.tick(1.25);
    EXPECT_NEAR(c.value(), 0.75, 1e-9);
    int done = 0;
    AnimationController once(0.5);
    once.onComplete = [&] { ++done; };
    once.forward(0.0);
    once.tick(0.3);
    EXPECT_TRUE(once.isAnimating());
    // 0.6 s overruns the 0.5 s length: the value stops at exactly 1 and completion fires once.
    once.tick(0.3);
    EXPECT_FALSE(once.isAnimating());
    EXPECT_EQ(once.value(), 1.0);
    EXPECT_EQ(done, 1);
}

TEST(Easing, EndsAreExactAndCurvesAreMonotonic) {
    for (const CubicCurve* c :
         {&curves::easeIn, &curves::easeInOut, &curves::easeInCubic, &curves::easeOutCubic,
          &curves::easeInOutCubic, &curves::easeOutSine}) {
        EXPECT_EQ((*c)(0), 0);
        EXPECT_EQ((*c)(1), 1);
        EXPECT_EQ((*c)(-3), 0);
        double last = 0;
        for (double t = 0.01; t < 1; t += 0.01) {
            // The small slack allows for rounding in the curve's numeric result.
            EXPECT_GE((*c)(t), last - 1e-9);
            last = (*c)(t);
        }
    }
    EXPECT_NEAR(curves::easeInOut(0.5), 0.5, 1e-6);
    EXPECT_EQ(unitProgress(5, 0, 10), 0.5);
    EXPECT_EQ(unitProgress(-1, 0, 10), 0);
    EXPECT_EQ(unitProgress(11, 0, 10), 1);
}

}  // namespace
}  // namespace kestrova::design
