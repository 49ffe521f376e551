// The search spotlight's timeline as a table, its clock from start to fade, the star field's
// size and stability, and the caustic colours.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "design/motion/easing.h"
#include "features/thought_editor/view/search_spotlight.h"
#include "page_fixture.h"

namespace kestrova::thought_editor::view {
namespace {

TEST(SearchSpotlight, FrameTimeline) {
    const design::CubicCurve easeOut{0.0, 0.0, 0.58, 1.0};
    auto at = [](double t) { return searchSpotlightFrame(std::nullopt, false, t); };
    EXPECT_NEAR(at(100).veil, easeOut(100.0 / 260), 1e-9);
    EXPECT_NEAR(at(100).intensity, design::curves::easeOutCubic(100.0 / 600), 1e-9);
    EXPECT_FALSE(at(100).sweep);
    EXPECT_TRUE(at(200).sweep);
    EXPECT_DOUBLE_EQ(at(1500).veil, 0);
    EXPECT_DOUBLE_EQ(at(1500).intensity, 1);
    EXPECT_NEAR(at(2200).intensity, 0.55, 1e-9);  // the bottom of the pulse
    EXPECT_DOUBLE_EQ(at(9000).intensity, 0.55);
    EXPECT_DOUBLE_EQ(at(9000).elapsedMs, 7100);
    EXPECT_DOUBLE_EQ(at(-50).elapsedMs, 0);

    const auto reduced = searchSpotlightFrame(std::nullopt, true, 100);
    EXPECT_DOUBLE_EQ(reduced.veil, 0);
    EXPECT_DOUBLE_EQ(reduced.intensity, 0.55);
    EXPECT_FALSE(reduced.sweep);
    // A click at 3 s fades everything out by 3.6 s; the sweep stops at once.
    EXPECT_DOUBLE_EQ(searchSpotlightFrame(600, false, 3600).intensity, 0);
    EXPECT_FALSE(searchSpotlightFrame(10, false, 500).sweep);
    EXPECT_LT(searchSpotlightFrame(300, false, 3300).intensity, at(3300).intensity);
}

TEST(SearchSpotlight, ClockStartsRevealsAndEnds) {
    SearchSpotlightClock clock;
    EXPECT_FALSE(clock.frameAt(0, false));
    clock.reveal(0);  // nothing lit: nothing to fade
    EXPECT_FALSE(clock.animating(0, false));
    clock.start("n1", 1000);
    EXPECT_TRUE(clock.animating(2000, false));
    EXPECT_FALSE(clock.animating(9000, false));  // resting at 55 %
    EXPECT_DOUBLE_EQ(clock.frameAt(9000, false)->intensity, 0.55);
    EXPECT_FALSE(clock.animating(1000, true));
    clock.reveal(9000);
    clock.reveal(9300);  // the first reveal counts
    EXPECT_TRUE(clock.animating(9500, false));
    EXPECT_TRUE(clock.frameAt(9500, false));
    EXPECT_FALSE(clock.frameAt(9600, false));
}

TEST(SearchSpotlight, StarsAndColours) {
    EXPECT_EQ(skyStarsFor(100).size(), 6u);
    EXPECT_EQ(skyStarsFor(440).size(), 20u);
    EXPECT_EQ(skyStarsFor(1000).size(), 32u);
    const auto a = skyStarsFor(440);
    const auto b = skyStarsFor(440);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_DOUBLE_EQ(a[i].x, b[i].x);
        EXPECT_DOUBLE_EQ(a[i].y, b[i].y);
        EXPECT_GE(a[i].brightness, 0.45);
        EXPECT_TRUE(a[i].y < 0.17 || a[i].y >= 0.84);  // a band along the top or bottom edge
    }
    EXPECT_EQ(a[1].color, 0xFFCFE0FFu);
    // 0xFF5EA5E8 moved 22 % towards 0xFF1E2430.
    EXPECT_EQ(spotlightCausticColors()[0], 0xFF5089C0u);
}

void waitMs(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        gtk_test::pump(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST_F(PageFixture, ASearchJumpLightsTheBlockUntilTheUserMovesTheCaret) {
    const auto id = createNote("Spot\nfirst paragraph\n\nthe matching paragraph\n\nlast one");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    auto& p = open(id);
    p.spotlightBlock(1);
    waitMs(400);  // veil up, sweep running
    const auto& clock = view().spotlight();
    ASSERT_EQ(clock.nodeId(), p.state().document().at(1)->id);
    screenshot("search-spotlight-light");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    waitMs(1200);  // stars out, veil gone
    screenshot("search-spotlight-dark");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);

    auto buffer = view().get_buffer();
    buffer->place_cursor(buffer->get_iter_at_line(2));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !clock.nodeId(); }, 5000));  // faded and gone
}

}  // namespace
}  // namespace kestrova::thought_editor::view
