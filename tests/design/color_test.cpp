#include <gtest/gtest.h>

#include "design/color.h"

namespace kestrova::design {
namespace {

TEST(Color, OpacityReplacesAlphaAndNeverMultiplies) {
    EXPECT_EQ(withOpacity(0xFF0A0A0B, 0.9), 0xE60A0A0Bu);
    EXPECT_EQ(withOpacity(0x800A0A0B, 0.9), 0xE60A0A0Bu);
    EXPECT_EQ(withOpacity(0xFF123456, 1.4), 0xFF123456u);
    EXPECT_EQ(withOpacity(0xFF123456, -1), 0x00123456u);
}

TEST(Color, LerpIsChannelWiseWithExactEnds) {
    EXPECT_EQ(lerpColor(0xFF000000, 0x00FFFFFF, 0.0), 0xFF000000u);
    EXPECT_EQ(lerpColor(0xFF000000, 0x00FFFFFF, 1.0), 0x00FFFFFFu);
    EXPECT_EQ(lerpColor(0xFF000000, 0xFFFF8000, 0.5), 0xFF804000u);
    // Out-of-range fractions clamp each channel instead of wrapping.
    EXPECT_EQ(lerpColor(0xFF000000, 0xFFFFFFFF, 2.0), 0xFFFFFFFFu);
}

TEST(Color, LerpWithMissingSideFadesThroughTransparent) {
    EXPECT_FALSE(lerpColor(std::nullopt, std::nullopt, 0.5).has_value());
    EXPECT_EQ(*lerpColor(std::optional<Argb>{0xFF112233}, std::nullopt, 1.0), 0x00112233u);
    EXPECT_EQ(*lerpColor(std::nullopt, std::optional<Argb>{0xFF112233}, 0.5), 0x80112233u);
}

TEST(Color, AlphaBlendSourceOver) {
    EXPECT_EQ(alphaBlend(0x00FFFFFF, 0xFF101010), 0xFF101010u);
    EXPECT_EQ(alphaBlend(0xFFFFFFFF, 0xFF101010), 0xFFFFFFFFu);
    // Half white over opaque black.
    EXPECT_EQ(alphaBlend(0x80FFFFFF, 0xFF000000), 0xFF808080u);
    // Over a translucent backdrop the result is translucent too.
    EXPECT_LT(alphaOf(alphaBlend(0x80FFFFFF, 0x40000000)), 255);
}

TEST(Color, HslRoundTripKeepsTheColour) {
    for (Argb c : {0xFF5EA5E8u, 0xFFB69BF6u, 0xFFFFB4C8u, 0xFF000000u, 0xFFFFFFFFu, 0x80808080u}) {
        EXPECT_EQ(fromHsl(toHsl(c)), c) << std::hex << c;
    }
}

}  // namespace
}  // namespace kestrova::design
