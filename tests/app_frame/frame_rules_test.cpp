/*
 * Checks the arithmetic behind the frame's text scale, its snackbars and its copy chip, with no
 * window, main loop or real clock. Each test passes plain numbers or options to free functions and
 * compares what they return, mostly from small tables of cases. Time is an argument too: a card's
 * age or a chip's progress goes in, and the opacity, offset or removal for that moment comes out.
 * The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/frame/copy_feedback_rules.h"
#include "app/frame/frame_media.h"
#include "app/frame/snackbar_rules.h"

namespace kestrova::app {
namespace {

using std::chrono::milliseconds;

TEST(FrameMediaTest, TextScaleIsClampedAndTheClockIs24Hour) {
    // The bounds are 0.85 and 2.0, and both are themselves allowed. No value and NaN both fall
    // back to 1.0; NaN needs its own case because every comparison with it is false, so a plain
    // clamp would let it through.
    const std::pair<std::optional<double>, double> cases[] = {
        {3.0, 2.0},
        {0.5, 0.85},
        {std::nullopt, 1.0},
        {1.25, 1.25},
        {0.85, 0.85},
        {2.0, 2.0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
    };
    for (const auto& [platform, expected] : cases) {
        const auto info = frameMediaInfo(platform);
        EXPECT_DOUBLE_EQ(info.textScale, expected);
        EXPECT_TRUE(info.alwaysUse24HourFormat);
    }
    // GTK uses -1 for a resolution that is not set, which must give no scale at all and not a
    // negative one.
    EXPECT_FALSE(textScaleFromXftDpi(-1));
    // The setting counts in 1024ths of a dot per inch, and 96 dots per inch is a scale of 1.
    EXPECT_DOUBLE_EQ(*textScaleFromXftDpi(96 * 1024), 1.0);
    EXPECT_DOUBLE_EQ(*textScaleFromXftDpi(xftDpiForTextScale(2.0)), 2.0);
}

TEST(SnackbarRulesTest, PlacementAndWidths) {
    // The first argument is added to a fixed offset: 24 + 66 = 90 below the app bar, 24 + 14 = 38
    // without it.
    EXPECT_DOUBLE_EQ(snackbarTop(24, true), 90);
    EXPECT_DOUBLE_EQ(snackbarTop(24, false), 38);
    struct Case {
        double window;
        bool full;
        double min, max;
    };
    // A narrow window lowers both bounds, and full width makes both equal to the window, so the
    // message no longer has a say.
    const Case cases[] = {{300, false, 150, 270}, {1000, false, 200, 420}, {600, true, 600, 600}};
    for (const auto& c : cases) {
        const auto b = snackbarWidthBounds(c.window, c.full);
        EXPECT_DOUBLE_EQ(b.min, c.min) << c.window;
        EXPECT_DOUBLE_EQ(b.max, c.max) << c.window;
    }
    EXPECT_DOUBLE_EQ(snackbarWidth(1000, false, 120), 200);  // short message: at least the min
    EXPECT_DOUBLE_EQ(snackbarWidth(1000, false, 900), 420);
    // 220 already lies between 150 and 270, so it is kept as it is.
    EXPECT_DOUBLE_EQ(snackbarWidth(300, false, 220), 220);
}

TEST(SnackbarRulesTest, LifeOfACard) {
    // Default 3 s: in over 400 ms, out from 2.5 s to 2.9 s, removed at 3 s.
    const milliseconds d{3000};
    struct Case {
        int at;
        double value;
        bool removed;
    };
    // The value is the progress of the entrance, 200 of 400 ms giving 0.5, and it runs back down
    // from 2500. From 2900 to 2999 the card is invisible but not yet removed, so a value of 0 must
    // not be taken for removal.
    const Case cases[] = {{0, 0, false},      {200, 0.5, false}, {400, 1, false},  {2500, 1, false},
                          {2700, 0.5, false}, {2900, 0, false},  {2999, 0, false}, {3000, 0, true}};
    for (const auto& c : cases) {
        const auto f = snackbarFrameAt(milliseconds(c.at), d);
        EXPECT_NEAR(f.value, c.value, 1e-9) << c.at;
        EXPECT_EQ(f.removed, c.removed) << c.at;
    }
    EXPECT_DOUBLE_EQ(snackbarFrameAt(milliseconds(400), d).slide, 0);
    EXPECT_DOUBLE_EQ(snackbarFrameAt(milliseconds(400), d).opacity, 1);
    EXPECT_DOUBLE_EQ(snackbarFrameAt(milliseconds(0), d).slide, -100);

    // 300 ms: the reverse starts at once, so the card never shows, and goes at 300 ms.
    for (int at : {0, 100, 299}) {
        EXPECT_DOUBLE_EQ(snackbarFrameAt(milliseconds(at), milliseconds(300)).opacity, 0);
    }
    EXPECT_TRUE(snackbarFrameAt(milliseconds(300), milliseconds(300)).removed);
    // 700 ms: reversed at 200 ms from half way.
    EXPECT_NEAR(snackbarFrameAt(milliseconds(300), milliseconds(700)).value, 0.25, 1e-9);
}

TEST(SnackbarRulesTest, IconPhraseAndSwipe) {
    SnackbarOptions o;
    EXPECT_EQ(snackbarIconName(o), "dialog-information-symbolic");
    o.isError = true;
    EXPECT_EQ(snackbarIconName(o), "dialog-error-symbolic");
    // The error flag is still set: an icon given by the caller wins over it.
    o.icon = "edit-copy-symbolic";
    EXPECT_EQ(snackbarIconName(o), "edit-copy-symbolic");
    o.tappableText = "Undo";
    EXPECT_FALSE(snackbarShowsTappableText(o));  // a phrase without its callback is left out
    o.onTappableTextPressed = [](std::function<void()> done) { done(); };
    EXPECT_TRUE(snackbarShowsTappableText(o));
    EXPECT_FALSE(snackbarSwipeDismisses(10, 60));
    EXPECT_TRUE(snackbarSwipeDismisses(24, 60));
    EXPECT_FALSE(snackbarSwipeDismisses(-40, 60));  // downwards never dismisses
}

TEST(SnackbarRulesTest, ColoursFollowBrightnessAndError) {
    design::ColorScheme light;
    light.brightness = design::Brightness::light;
    light.primary = 0xFF3366CC;
    light.error = 0xFFCC3333;
    light.surfaceContainerHighest = 0xFFEEEEEE;
    light.outlineVariant = 0xFF888888;
    light.onSurface = 0xFF111111;
    // Only the brightness differs between the two schemes, so both offer the same accent and
    // surface values.
    auto dark = light;
    dark.brightness = design::Brightness::dark;

    const auto normal = snackbarColors(light, false);
    EXPECT_EQ(normal.icon, design::withOpacity(0xFF3366CC, 0.9));
    // The accent is laid thinly over the nearly opaque surface; the order of the arguments
    // matters, as the first is the one on top.
    EXPECT_EQ(normal.background, design::alphaBlend(design::withOpacity(0xFF3366CC, 0.05),
                                                    design::withOpacity(0xFFEEEEEE, 0.98)));
    // For an error the accent comes from the error role and no longer from primary.
    const auto error = snackbarColors(dark, true);
    EXPECT_EQ(error.icon, design::withOpacity(0xFFCC3333, 0.94));
    EXPECT_EQ(error.badge, design::withOpacity(0xFFCC3333, 0.18));
    EXPECT_EQ(error.shadow, design::withOpacity(design::kBlack, 0.28));
    EXPECT_EQ(error.border, design::alphaBlend(design::withOpacity(0xFFCC3333, 0.18),
                                               design::withOpacity(0xFF888888, 0.5)));
    // No container role: the surface is the base.
    auto bare = light;
    // Zero stands for a role that is not set. The opacities stay the same and only the base colour
    // changes.
    bare.surfaceContainerHighest = 0;
    bare.surface = 0xFFFAFAFA;
    EXPECT_EQ(snackbarColors(bare, false).background,
              design::alphaBlend(design::withOpacity(0xFF3366CC, 0.05),
                                 design::withOpacity(0xFFFAFAFA, 0.98)));
}

TEST(CopyFeedbackRulesTest, ChipPlacement) {
    const ChipSize chip{60, 26};
    struct Case {
        const char* name;
        ChipRect anchor;
        ChipPosition expected;
    };
    // The gap is 8. On the right: 100 + 80 + 8 = 188, centred at 100 + (24 - 26) / 2 = 99. At x =
    // 700 the chip would end at 848, past 800, so it goes above at 100 - 26 - 8 = 66, its right
    // edge on the anchor's 780. From y = 30 that would be -4, so it goes below at 30 + 24 + 8 =
    // 62. The last anchor is partly off the left side, and x is held at 12.
    const Case cases[] = {
        {"room on the right", {100, 100, 80, 24}, {188, 99}},
        // Right edge 20 from the overlay's right edge: above, right-aligned.
        {"above", {700, 100, 80, 24}, {720, 66}},
        {"below when no room above", {700, 30, 80, 24}, {720, 62}},
        {"clamped into the window", {-50, 590, 10, 24}, {12, 556}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(copyChipPosition(c.anchor, 800, 600, chip), c.expected) << c.name;
    }
    EXPECT_EQ(copyChipDefaultAnchor(5, 6, 70), (ChipRect{5, 6, 70, 24}));
}

TEST(CopyFeedbackRulesTest, ChipSizeFollowsTheMeasuredText) {
    // Both widths are the text plus 39. The heights do not share one padding: 13 becomes 26, but
    // 26 becomes 38.
    const auto small = copyChipSize(40, 13);
    EXPECT_DOUBLE_EQ(small.width, 79);
    EXPECT_DOUBLE_EQ(small.height, 26);
    const auto large = copyChipSize(80, 26);  // a doubled text scale
    EXPECT_DOUBLE_EQ(large.width, 119);
    EXPECT_DOUBLE_EQ(large.height, 38);
}

TEST(CopyFeedbackRulesTest, ChipMotion) {
    struct Case {
        double v;
        bool reduced;
        double opacity, dy, scale;
    };
    // The entrance is over at 0.16 and the exit has not begun at 0.84. The chip comes from 6 below
    // its place and leaves 3 above it. With reduced motion it only fades, so offset and scale hold
    // still.
    const Case cases[] = {
        {0, false, 0, 6, 0.94}, {0.16, false, 1, 0, 1}, {0.5, false, 1, 0, 1},
        {0.84, false, 1, 0, 1}, {1, false, 0, -3, 1},   {0, true, 0, 0, 1},
        {0.5, true, 1, 0, 1},   {1, true, 0, 0, 1},
    };
    for (const auto& c : cases) {
        const auto m = copyChipMotion(c.v, c.reduced);
        EXPECT_NEAR(m.opacity, c.opacity, 1e-9) << c.v;
        EXPECT_NEAR(m.dy, c.dy, 1e-9) << c.v;
        EXPECT_NEAR(m.scale, c.scale, 1e-9) << c.v;
    }
    // Half way through the entrance it is partly visible and still rising.
    const auto mid = copyChipMotion(0.08, false);
    // More than half visible at half the entrance: the fade is eased and not linear.
    EXPECT_GT(mid.opacity, 0.5);
    EXPECT_LT(mid.opacity, 1);
    EXPECT_GT(mid.dy, 0);
}

}  // namespace
}  // namespace kestrova::app
