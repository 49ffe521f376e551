// The pin line's colour in both themes, and its motion: slid and faded in on their own times,
// eased out, turned back from where it shows, and grown under a hovering note.
#include "features/home_screen/logic/pin_line.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrova::home {
namespace {

using design::Argb;

bool sameWithinOne(Argb a, Argb b) {
    return std::abs(design::redOf(a) - design::redOf(b)) <= 1 &&
           std::abs(design::greenOf(a) - design::greenOf(b)) <= 1 &&
           std::abs(design::blueOf(a) - design::blueOf(b)) <= 1 &&
           design::alphaOf(a) == design::alphaOf(b);
}

TEST(PinDropLineColorTest, SaturatesAndKeepsReadableLightnessPerTheme) {
    const struct {
        Argb primary;
        design::Brightness brightness;
        Argb line;
        Argb icon;
    } cases[] = {
        // Lightness 0.48 lowered to 0.46 in a light theme, saturation 0.34 raised to 0.58.
        {0xFF6750A4, design::Brightness::light, 0xFF5631BA, design::kWhite},
        // Already light and fully saturated: kept as it is in a dark theme.
        {0xFFD0BCFF, design::Brightness::dark, 0xFFD0BCFF, kPinLineDarkIcon},
        // Raised to 0.62 in a dark theme; white wins the contrast, narrowly.
        {0xFF3F51B5, design::Brightness::dark, 0xFF586DE4, design::kWhite},
        {0xFF2E7D32, design::Brightness::dark, 0xFF5AE261, kPinLineDarkIcon},
        // Saturation clamped at 1; lightness lowered in a light theme.
        {0xFFFFC107, design::Brightness::light, 0xFFEBB000, kPinLineDarkIcon},
        {0xFFE0F7FA, design::Brightness::light, 0xFF04CCE6, kPinLineDarkIcon},
        // A grey has no hue of its own: the added saturation tints it at hue 0.
        {0xFF808080, design::Brightness::dark, 0xFFB58787, kPinLineDarkIcon},
        {0xFF808080, design::Brightness::light, 0xFF915959, design::kWhite},
    };
    for (const auto& c : cases) {
        design::ColorScheme scheme;
        scheme.primary = c.primary;
        scheme.brightness = c.brightness;
        const Argb line = pinDropLineColor(scheme);
        EXPECT_TRUE(sameWithinOne(line, c.line)) << std::hex << c.primary << " -> " << line;
        EXPECT_EQ(pinDropLineIconColor(line), c.icon) << std::hex << c.primary;
    }
}

TEST(PinLineMotionTest, SlidesAndFadesInOnTheirTimesAndLeavesFromWhereItShows) {
    PinLineMotion motion;
    EXPECT_EQ(motion.opacityAt(0), 0);
    EXPECT_DOUBLE_EQ(motion.liftAt(0, 42), 0.3 * 42) << "hidden, 30 % of its height higher";
    EXPECT_FALSE(motion.animatingAt(0));

    motion.setShown(true, 1000);
    EXPECT_EQ(motion.opacityAt(1000), 0);
    EXPECT_GT(motion.opacityAt(1065), 0.5) << "eased out: past half way at half the time";
    EXPECT_LT(motion.opacityAt(1065), 1);
    EXPECT_EQ(motion.opacityAt(1130), 1) << "faded in within 130 ms";
    EXPECT_LT(motion.slideAt(1130), 1) << "still sliding";
    EXPECT_GT(motion.liftAt(1130, 42), 0);
    EXPECT_TRUE(motion.animatingAt(1169));
    EXPECT_EQ(motion.slideAt(1170), 1);
    EXPECT_EQ(motion.liftAt(1170, 32), 0);
    EXPECT_FALSE(motion.animatingAt(1170));

    // Ended half way out: it comes back from what shows, over the whole time again.
    motion.setShown(false, 2000);
    motion.setShown(true, 2050);
    const double back = motion.slideAt(2050);
    EXPECT_GT(back, 0);
    EXPECT_LT(back, 1);
    EXPECT_GT(motion.slideAt(2060), back);
    EXPECT_EQ(motion.slideAt(2220), 1);

    // A note over it grows it; the drag's end lets the hover go with it.
    motion.setHovered(true, 3000);
    EXPECT_EQ(motion.hoverAt(3000), 0);
    EXPECT_EQ(motion.hoverAt(3130), 1);
    motion.setShown(false, 3200);
    EXPECT_EQ(motion.hoverAt(3330), 0);
    EXPECT_EQ(motion.opacityAt(3330), 0);
    EXPECT_EQ(motion.slideAt(3370), 0);
    EXPECT_FALSE(motion.shown());

    // Without motion it jumps.
    motion.setShown(true, 4000, false);
    EXPECT_EQ(motion.opacityAt(4000), 1);
    EXPECT_EQ(motion.slideAt(4000), 1);
}

TEST(PinLineMotionTest, AHoveringNoteGrowsLinesDiscAndIcon) {
    const PinLineLook rest = pinLineLook(0);
    const PinLineLook hovered = pinLineLook(1);
    EXPECT_EQ(rest.lineHeight, 6);
    EXPECT_EQ(hovered.lineHeight, 8);
    EXPECT_EQ(rest.circle, 24);
    EXPECT_EQ(hovered.circle, 28);
    EXPECT_EQ(rest.icon, 15);
    EXPECT_EQ(hovered.icon, 17);
    EXPECT_GT(hovered.glowBlur, rest.glowBlur);
    const Argb line = 0xFF586DE4;
    EXPECT_EQ(brightenedPinLineColor(line, 0), line);
    EXPECT_GT(design::toHsl(brightenedPinLineColor(line, 1)).lightness,
              design::toHsl(line).lightness + 0.05);
}

}  // namespace
}  // namespace kestrova::home
