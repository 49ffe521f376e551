#include <gtest/gtest.h>

#include <cmath>

#include "design/aurora/aurora_tokens.h"
#include "design/chrome/chrome_metrics.h"
#include "design/contextual/contextual_action.h"
#include "design/prism/prism_effects.h"
#include "design/prism/prism_tokens.h"
#include "design/theme/app_theme_data.h"
#include "design/theme/theme_backgrounds.h"

namespace kestrova::design {
namespace {

TEST(ContextualGrid, ColumnsAndTileWidth) {
    struct Case {
        double width;
        int columns;
        double tile;
    };
    for (const Case& c : {Case{330, 4, 72}, Case{250, 3, 74}, Case{100, 1, 92}, Case{60, 1, 72},
                          Case{2000, 4, 92}}) {
        const ContextualGridLayout g = contextualGridLayout(c.width);
        EXPECT_EQ(g.columns, c.columns) << c.width;
        EXPECT_DOUBLE_EQ(g.tileWidth, c.tile) << c.width;
    }
}

TEST(ContextualRing, CurvesAtTheirBreakpoints) {
    using namespace ContextualRing;
    EXPECT_EQ(settle(0), 0);
    EXPECT_NEAR(settle(0.26), 0.8, 1e-9);
    EXPECT_NEAR(settle(0.72), 0.97, 1e-9);
    EXPECT_EQ(settle(0.9), 1.0);
    EXPECT_EQ(pulse(0.83), 0);
    EXPECT_NEAR(pulse(0.92), 1.0, 1e-9);
    // At rest the pulse is sin π: a tiny positive number, so the faint pulse ring stays drawn.
    EXPECT_GT(pulse(1.0), 0);
    EXPECT_LT(pulse(1.0), 1e-12);
    EXPECT_EQ(flash(0.5), 0);
    EXPECT_NEAR(flash(1.0), 1.0, 1e-9);
    EXPECT_NEAR(glow(0), 0.14, 1e-9);
    EXPECT_NEAR(halo(0), 0.12, 1e-9);
    EXPECT_EQ(bump(0), 0);
}

TEST(ContextualButton, DisabledButtonsFadeTheirAccent) {
    const ColorScheme s = buildAppThemeData(AppThemeMode::softDark).scheme;
    const ContextualButtonColors on = contextualButtonColors(s, 0xFF3557A0, true, false, {});
    const ContextualButtonColors off = contextualButtonColors(s, 0xFF3557A0, false, false, {});
    EXPECT_EQ(on.accent, 0xFF3557A0u);
    EXPECT_EQ(off.accent, withOpacity(lerpColor(0xFF3557A0, s.onSurface, 0.5), 0.42));
    EXPECT_EQ(on.label, withOpacity(on.accent, 0.62));
    EXPECT_EQ(off.glyph, withOpacity(off.accent, 0.45));
    EXPECT_EQ(on.fill, withOpacity(s.surfaceContainerHighest, 0.28));
    EXPECT_EQ(contextualButtonColors(s, 0xFF3557A0, true, true, {}).label,
              withOpacity(on.accent, 0.96));
    EXPECT_EQ(on.track, withOpacity(s.outlineVariant, 0.24));
}

TEST(IconButton, SizesRadiiAndIconsTable) {
    struct Case {
        std::optional<double> size;
        bool inGroup;
        AppDensity density;
        double side, icon, radius;
    };
    for (const Case& c : {Case{56, false, AppDensity::pointer, 56, 24, 12},
                          Case{40, false, AppDensity::pointer, 40, 20, 9.6},
                          Case{{}, true, AppDensity::pointer, 44, 20, 14.08},
                          Case{{}, false, AppDensity::pointer, 28, 16, 6.72},
                          Case{{}, false, AppDensity::touch, 44, 22, 10.56}}) {
        const IconButtonMetrics m = iconButtonMetrics(c.size, c.inGroup, c.density);
        EXPECT_DOUBLE_EQ(m.side, c.side);
        EXPECT_DOUBLE_EQ(m.iconSize, c.icon);
        EXPECT_NEAR(m.cornerRadius, c.radius, 1e-9) << c.side;
    }
}

TEST(IconButton, ScaleAndColourRules) {
    EXPECT_EQ(iconButtonScale(false, true, false, false), 1.0);  // disabled: no press
    EXPECT_EQ(iconButtonScale(false, false, true, false), 0.95);
    EXPECT_EQ(iconButtonScale(true, true, false, false), 0.95);
    EXPECT_EQ(iconButtonScale(true, true, true, true), 1.0);
    const ColorScheme s = buildAppThemeData(AppThemeMode::softWhite).scheme;
    EXPECT_EQ(iconButtonColor(s, false, {}, {}), withOpacity(s.onSurface, 0.34));
    EXPECT_EQ(iconButtonColor(s, false, {}, 0xFF010101), 0xFF010101u);
    const FloatingGroupStyle g = floatingGroupStyle(s, {}, {});
    EXPECT_NEAR(g.radius, 12.8, 1e-9);
    EXPECT_EQ(g.fill, withOpacity(kWhite, 0.72));
    EXPECT_EQ(g.border, withOpacity(s.primary, 0.26));
    EXPECT_EQ(homeAppBarHeight(599, 900), std::optional<double>(48));
    EXPECT_FALSE(homeAppBarHeight(1280, 720).has_value());
}

TEST(Prism, LightSpectrumKeepsHues) {
    const auto light = prismSpectrumColors(Brightness::light);
    const std::array<Argb, 5> expected{0xFF287BC9, 0xFF7444E5, 0xFFF74574, 0xFFF6A92D, 0xFF3EDB98};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(light[i], expected[i]) << i;
        EXPECT_NEAR(toHsl(light[i]).hue, toHsl(prism::kSpectrum[i]).hue, 1.5) << i;
    }
    EXPECT_EQ(prismSpectrumColors(Brightness::dark), prism::kSpectrum);
    const auto glass = RurorGlass::spectrum();
    EXPECT_EQ(glass[0], 0xFFA6CEF2u);
    EXPECT_EQ(glass[4], 0xFFC0F7DFu);
}

TEST(Prism, SweepWashIsInvisibleAtTheEndsOfACycle) {
    EXPECT_EQ(prismSweepPlacement(0, 1).opacity, 0);
    EXPECT_EQ(prismSweepPlacement(1, 1).opacity, 0);
    EXPECT_EQ(prismSweepPlacement(0.5, 1).opacity, 1);
    EXPECT_NEAR(prismSweepPlacement(0.5, 1).shiftWidths, 0.5, 1e-6);
    EXPECT_NEAR(prismSweepPlacement(0, 1).shiftWidths, -1.2, 1e-9);
    EXPECT_EQ(prismSweepCommand(true, true, false), SweepCommand::repeat);
    EXPECT_EQ(prismSweepCommand(true, true, true), SweepCommand::stopAtMiddle);
    EXPECT_EQ(prismSweepCommand(true, false, false), SweepCommand::stopAtZero);
}

TEST(PrismSettle, BandSamplesAndFront) {
    EXPECT_EQ(settleBand(100).band, 28);
    EXPECT_EQ(settleBand(100).segments, 24);
    EXPECT_EQ(settleBand(600).band, 84);
    EXPECT_EQ(settleBand(600).segments, 96);
    // Right of the front nothing is tinted yet.
    const Gradient early = settleGradient(300, 100, Brightness::dark, false);
    EXPECT_EQ(early.back().color, kTransparent);
    EXPECT_NE(early.front().color, kTransparent);
    // By 1300 ms every point's tint has faded, the last one too, whatever the text's width.
    for (int width = 40; width <= 700; ++width) {
        for (const bool glow : {true, false}) {
            for (const GradientStop& s : settleGradient(width, 1300, Brightness::light, glow)) {
                ASSERT_EQ(alphaOf(s.color), 0) << width << " at " << s.offset;
            }
        }
    }
}

TEST(PrismAbsorb, NothingOutsideTheRunAndOnlyTheBurstLate) {
    for (double p : {0.0, 1.0, -0.5, 1.5}) {
        EXPECT_FALSE(absorbFrame(p, 200, 40).visible) << p;
    }
    EXPECT_FALSE(absorbFrame(0.5, 0, 40).visible);
    const AbsorbFrame late = absorbFrame(0.8, 200, 40);
    EXPECT_EQ(late.halfLength, 0);
    EXPECT_GT(late.burst, 0);
    EXPECT_LE(absorbFrame(0.98 - 1e-12, 200, 40).burst, 1e-9);
    EXPECT_NEAR(absorbFrame(0.2, 200, 40).halfLength, 0.47 * 200, 1e-9);
}

TEST(RefractLine, SheenAndPalettes) {
    const auto start = refractSheen(PrismRefractPalette::prism, true, 0, 0, 200, 16, 0);
    ASSERT_TRUE(start.has_value());
    EXPECT_DOUBLE_EQ((start->start.x + start->end.x) / 2, -40);
    const auto end = refractSheen(PrismRefractPalette::prism, true, 0, 0, 200, 16, 0.48);
    EXPECT_NEAR((end->start.x + end->end.x) / 2, 240, 1e-6);
    EXPECT_FALSE(refractSheen(PrismRefractPalette::prism, true, 0, 0, 200, 16, 0.7).has_value());
    const LinearGradientSpec g =
        refractTextGradient(PrismRefractPalette::ember, false, 10, 0, 16, 0.5);
    EXPECT_EQ(g.stops.front().color, 0xFFD2601Au);
    EXPECT_EQ(g.stops[2].color, 0xFF6C3BD1u);
    EXPECT_DOUBLE_EQ(g.start.x, 10 - 66);
    EXPECT_DOUBLE_EQ(g.end.y, 16 + 23.76);
}

TEST(RefractLine, FacetStarTurnsAQuarterPerCycle) {
    const FacetGeometry a = facetGeometry(0, 13, {6.5, 6.5}, true);
    EXPECT_NEAR(a.pulse, 0.5, 1e-12);
    EXPECT_NEAR(a.radius, 13 * 0.44, 1e-12);
    EXPECT_NEAR(a.star[0].x, 6.5, 1e-9);  // first point straight up
    EXPECT_NEAR(a.star[0].y, 6.5 - a.radius, 1e-9);
    EXPECT_NEAR(a.coreRadius, 0.21 * a.radius, 1e-12);
    const FacetGeometry b = facetGeometry(1, 13, {6.5, 6.5}, true);
    EXPECT_NEAR(b.star[0].x, 6.5 + b.radius, 1e-9);  // a quarter turn later: pointing right
}

TEST(Aurora, IntensityAndBrightnessScaleTheClouds) {
    EXPECT_TRUE(auroraWash(300, 80, 0, true).empty());
    EXPECT_FALSE(auroraTopLine(0).has_value());
    const auto over = auroraWash(300, 80, 3.0, true);
    const auto one = auroraWash(300, 80, 1.0, true);
    EXPECT_EQ(over[0].stops, one[0].stops);
    const auto light = auroraWash(300, 80, 1.0, false);
    for (int i = 0; i < 3; ++i) {
        const double ratio = opacityOf(light[i].stops[0].color) / opacityOf(one[i].stops[0].color);
        EXPECT_NEAR(ratio, 0.72, 0.05) << i;
    }
    EXPECT_DOUBLE_EQ(one[0].gradientRadius, 0.52 * 0.72 * 300);
}

TEST(SensitiveDot, SizeAndLineBox) {
    const SensitiveDotBox a = sensitiveDotBox({}, 20, AppDensity::pointer);
    EXPECT_EQ(a.diameter, 6);
    EXPECT_EQ(a.boxHeight, 20);
    EXPECT_EQ(a.dotTop, 7);
    const SensitiveDotBox b = sensitiveDotBox({}, 5, AppDensity::pointer);
    EXPECT_EQ(b.boxHeight, 6);
    EXPECT_EQ(sensitiveDotBox({}, {}, AppDensity::touch).diameter, 7);
}

TEST(Backgrounds, DisplayModeFollowsTheAmbientBrightness) {
    EXPECT_EQ(backgroundDisplayMode(AppThemeMode::softDark, Brightness::light),
              AppThemeMode::softWhite);
    EXPECT_EQ(
        flatBackdropColor(backgroundDisplayMode(AppThemeMode::softClassicLight, Brightness::light)),
        0xFFEEEDE9u);
    EXPECT_EQ(backdropOverlayColor(AppThemeMode::softDark, 1.4), 0xFF151515u);
    EXPECT_EQ(backdropOverlayColor(AppThemeMode::softDark, -1), 0x00151515u);
    EXPECT_EQ(backdropOverlayColor(AppThemeMode::softWhite, kDefaultBackgroundOpacity),
              withOpacity(0xFFFAFAF8, 0.3));
    MarkdownPalette custom;
    custom.customBackgroundColor = 0xFF204060;
    const Gradient g = backdropGradient(AppThemeMode::softDark, custom);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[1].color, 0xFF204060u);
    EXPECT_EQ(g[0].color, lerpColor(0xFF204060, kWhite, 0.08));
    EXPECT_EQ(backdropGradient(AppThemeMode::softClassicDark, {}).size(), 1u);
    const GlassStyle glass = glassStyle(buildAppThemeData(AppThemeMode::softDark).scheme);
    EXPECT_EQ(alphaOf(glass.fill), 36);
}

}  // namespace
}  // namespace kestrova::design
