// The row landing's clock (which animation runs when) and its scenes' geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "features/ai/chat/lists/ai_chat_row_landing_scene.h"

namespace kestrova::ai {
namespace {

// Checks the row landing in two halves: the clock, which turns sync calls and timestamps into an
// animation value, and the scene functions, which turn such a value into shapes. The clock tests
// pass times in milliseconds as plain arguments, so nothing waits in real time. The scene tests
// change fields of one LandingSceneInput, build the scene again and count its shapes by kind.
// shapesOf serves them by copying out the variant entries that hold one type, in scene order, and
// gives an empty vector when there are none.
template <typename T>
std::vector<T> shapesOf(const std::vector<LandingShape>& scene) {
    std::vector<T> out;
    for (const auto& shape : scene) {
        if (const T* s = std::get_if<T>(&shape)) {
            out.push_back(*s);
        }
    }
    return out;
}

TEST(AiChatRowLandingClock, ShownUnreadGoesStraightToIdleOutOfPhase) {
    // The same id must give the same seed, while these two ids start their loops at different
    // points, so the rows do not move in step.
    const std::int64_t seedA = aiChatRowSeed("conversation-a");
    const std::int64_t seedB = aiChatRowSeed("conversation-b");
    EXPECT_EQ(seedA, aiChatRowSeed("conversation-a"));
    AiChatRowLandingClock a(seedA), b(seedB);
    a.sync(true, false, 0);
    b.sync(true, false, 0);
    EXPECT_FALSE(a.landing());
    const auto fa = a.frame(0), fb = b.frame(0);
    ASSERT_TRUE(fa && fb);
    EXPECT_TRUE(fa->idle);
    EXPECT_DOUBLE_EQ(fa->value, aiChatIdlePhase(seedA));
    EXPECT_DOUBLE_EQ(fb->value, aiChatIdlePhase(seedB));
    EXPECT_NE(fa->value, fb->value);
    // The loop repeats every 6 s.
    EXPECT_NEAR(a.frame(6000)->value, fa->value, 1e-9);
    // Half of the 6000 ms loop adds 0.5 to the phase; fmod wraps the sum, so a start of 0.7 would
    // give 0.2.
    EXPECT_NEAR(a.frame(3000)->value, std::fmod(fa->value + 0.5, 1.0), 1e-9);

    // The phase is the seed modulo 997, divided by 997: 1002 leaves 5. A negative seed wraps
    // upward, so -1 counts as 996 and the phase does not go below 0.
    EXPECT_DOUBLE_EQ(aiChatIdlePhase(997 + 5), 5.0 / 997);
    EXPECT_DOUBLE_EQ(aiChatIdlePhase(-1), 996.0 / 997);
}

TEST(AiChatRowLandingClock, TurningUnreadOnScreenLandsOnceThenIdlesFromZero) {
    AiChatRowLandingClock clock(42);
    // This first sync as read is what makes the next one a change; a clock first synced as unread
    // goes straight to idle.
    clock.sync(false, false, 0);
    EXPECT_FALSE(clock.frame(0));
    clock.sync(true, false, 1000);
    auto f = clock.frame(1000 + 640);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->idle);
    EXPECT_NEAR(f->value, kLandingArrival, 1e-9);
    // A rebuild with the same inputs does not restart it.
    clock.sync(true, false, 1100);
    EXPECT_NEAR(clock.frame(1000 + 640)->value, kLandingArrival, 1e-9);
    // Landed: the idle loop, created now, starts at its seed's phase; once it existed it is
    // reset to 0 after a landing.
    f = clock.frame(1000 + 1250 + 600);
    ASSERT_TRUE(f && f->idle);
    // 600 ms past the end of the 1250 ms landing is a tenth of the 6 s loop, added to the phase 42
    // / 997.
    EXPECT_NEAR(f->value, std::fmod(aiChatIdlePhase(42) + 0.1, 1.0), 1e-9);

    clock.sync(false, false, 5000);
    EXPECT_FALSE(clock.frame(5000));
    EXPECT_FALSE(clock.running());
    // The second landing finds the idle loop already made, so 1200 ms after it ends the value is
    // 1200 / 6000 = 0.2, with no seed phase added.
    clock.sync(true, false, 6000);
    EXPECT_FALSE(clock.frame(6000)->idle);
    f = clock.frame(6000 + 1250 + 1200);
    ASSERT_TRUE(f && f->idle);
    EXPECT_NEAR(f->value, 0.2, 1e-9);
}

TEST(AiChatRowLandingClock, ReducedMotionPaintsNothing) {
    AiChatRowLandingClock clock(7);
    clock.sync(false, true, 0);
    // The second argument is reduced motion: with it set, even a change to unread starts neither a
    // landing nor a loop.
    clock.sync(true, true, 10);
    EXPECT_FALSE(clock.frame(20));
    EXPECT_FALSE(clock.running());
    // Turning reduced motion on stops a running loop.
    AiChatRowLandingClock idle(7);
    idle.sync(true, false, 0);
    ASSERT_TRUE(idle.frame(0));
    idle.sync(true, true, 100);
    EXPECT_FALSE(idle.frame(200));
}

TEST(AiChatRowLanding, LandingPointOnTheMarkOrTheFallback) {
    const LandingMarkBox mark{300, 20, 40, 24};
    // The point is 4 in from the mark's left edge and at its middle height: 300 + 4 and 20 + 24 /
    // 2.
    EXPECT_EQ(landingPoint(mark, 360, 64, false), (LandingPoint{304, 32}));
    // Right to left: the mark stands at the left; the point is mirrored into reading direction.
    const LandingMarkBox left{16, 20, 40, 24};
    // The point on screen is 16 + 4 = 20, which mirrors to 360 - 20 = 340.
    EXPECT_EQ(landingPoint(left, 360, 64, true), (LandingPoint{340, 32}));
    // Without a mark the point is 46 in from the end, 360 - 46 = 314, at half the row's height. At
    // a width of 60 that would be 14, so the middle, 30, is expected below.
    EXPECT_EQ(landingPoint(std::nullopt, 360, 64, false), (LandingPoint{314, 32}));
    // Never left of the middle.
    EXPECT_EQ(landingPoint(std::nullopt, 60, 40, false), (LandingPoint{30, 20}));
}

TEST(AiChatRowLanding, LightLandingSheenArrivesOnThePointAndFlashes) {
    LandingSceneInput in{.width = 360, .height = 64, .point = {314, 32}};
    EXPECT_TRUE(landingScene({.width = 0, .height = 64, .value = 0.5}).empty());
    in.value = 0;
    EXPECT_TRUE(shapesOf<LandingSheen>(landingScene(in)).empty());  // strength 0
    in.value = kLandingArrival;
    auto scene = landingScene(in);
    ASSERT_EQ(shapesOf<LandingSheen>(scene).size(), 1U);
    EXPECT_NEAR(shapesOf<LandingSheen>(scene)[0].position, 314, 1e-6);
    const auto stars = shapesOf<LandingStar>(scene);
    ASSERT_EQ(stars.size(), 1U);
    EXPECT_EQ(stars[0].at, in.point);
    in.value = 0.9;
    scene = landingScene(in);
    EXPECT_TRUE(shapesOf<LandingSheen>(scene).empty());
    EXPECT_TRUE(shapesOf<LandingStar>(scene).empty());
}

TEST(AiChatRowLanding, DarkLandingCometReachesThePoint) {
    LandingSceneInput in{.width = 360, .height = 64, .dark = true, .point = {314, 32}};
    in.value = 0.3;
    auto scene = landingScene(in);
    EXPECT_EQ(shapesOf<LandingHead>(scene).size(), 1U);
    EXPECT_EQ(shapesOf<LandingTail>(scene).size(), 1U);
    EXPECT_FALSE(shapesOf<LandingDot>(scene).empty());  // sparks behind the head
    in.value = kLandingArrival;
    scene = landingScene(in);
    const auto head = shapesOf<LandingHead>(scene);
    ASSERT_EQ(head.size(), 1U);
    EXPECT_NEAR(head[0].at.x, 314, 1e-6);
    EXPECT_NEAR(head[0].at.y, 32, 1e-6);
    in.value = 0.7;  // the head has faded and the sparks are going
    EXPECT_TRUE(shapesOf<LandingHead>(landingScene(in)).empty());
    in.value = 1;
    EXPECT_TRUE(shapesOf<LandingDot>(landingScene(in)).empty());
}

TEST(AiChatRowLanding, DarkIdleStarFieldIsStableAndKeepsThePointClear) {
    LandingSceneInput in{.width = 360,
                         .height = 64,
                         .value = 0.2,
                         .idle = true,
                         .dark = true,
                         .seed = aiChatRowSeed("c-1"),
                         .point = {314, 32}};
    const auto first = shapesOf<LandingDot>(landingScene(in));
    in.value = 0.7;
    const auto later = shapesOf<LandingDot>(landingScene(in));
    ASSERT_EQ(first.size(), later.size());
    // The size check above is an ASSERT because this loop indexes both vectors. Positions must
    // match between values 0.2 and 0.7, and no dot may lie within 22 of the point.
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].at, later[i].at);
        EXPECT_GE(std::hypot(first[i].at.x - 314, first[i].at.y - 32), 22);
    }
    in.seed = aiChatRowSeed("c-2");
    const auto other = shapesOf<LandingDot>(landingScene(in));
    // The empty checks come first so that [0] is not read from a field without stars.
    EXPECT_TRUE(other.empty() || first.empty() || other[0].at != first[0].at);
    // Every idle frame glows at the point.
    EXPECT_EQ(shapesOf<LandingGlow>(landingScene(in)).size(), 1U);
}

TEST(AiChatRowLanding, LightIdleSheenFlashesOnlyNearThePoint) {
    LandingSceneInput in{.width = 360, .height = 64, .idle = true, .point = {314, 32}};
    int flashes = 0;
    for (int i = 0; i <= 1000; ++i) {
        in.value = i / 1000.0;
        const auto scene = landingScene(in);
        for (const auto& sheen : shapesOf<LandingSheen>(scene)) {
            const bool star = !shapesOf<LandingStar>(scene).empty();
            // A star goes with the sheen exactly while the sheen is less than 36 from the point,
            // so between 278 and 350.
            EXPECT_EQ(star, std::abs(sheen.position - 314) < 36) << in.value;
            flashes += star ? 1 : 0;
        }
        if (in.value <= 0.1 || in.value >= 0.42) {
            EXPECT_TRUE(shapesOf<LandingSheen>(scene).empty()) << in.value;
        }
    }
    // The checks above pass without testing anything if no sheen appears, so at least one flash
    // has to be seen.
    EXPECT_GT(flashes, 0);
}

}  // namespace
}  // namespace kestrova::ai
