// Note row helpers, the project done check and the markdown heading rules.
#include <gtest/gtest.h>

#include "features/home_screen/logic/project_done_check.h"
#include "features/markdown_field/logic/markdown_rules.h"
#include "notes/logic/note_row_helpers.h"

namespace kestrova::home {
namespace {

using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(NoteRowHelpers, DurationsAndDueLabels) {
    struct Case {
        microseconds d;
        const char* text;
    };
    // At most two units are shown, starting from the largest: 51 h 40 m is "2d 3h" and the minutes
    // are dropped. Units that are zero are skipped, so 24 h 5 m gives "1d 5m". The sign is dropped
    // as well.
    const Case cases[] = {
        {minutes(-90), "1h 30m"},
        {hours(72), "3d"},
        {seconds(59), "59s"},
        {microseconds(0), "0s"},
        {hours(24) + minutes(5), "1d 5m"},
        {hours(51) + minutes(40), "2d 3h"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortDurationText(c.d), c.text);
    }
    // Less than a minute ahead already counts as due. The sign lost in the duration text comes
    // back as the choice between "Overdue" and "Due in".
    EXPECT_EQ(dueStatusLabel(seconds(30)), "Due now");
    EXPECT_EQ(dueStatusLabel(minutes(-5)), "Overdue 5m");
    EXPECT_EQ(dueStatusLabel(hours(2)), "Due in 2h");
}

TEST(NoteRowHelpers, ContrastTintsAndDamping) {
    // Black on white is the widest ratio there is: (1 + 0.05) / (0 + 0.05) = 21. A colour against
    // itself gives 1.
    EXPECT_NEAR(contrastRatio(0xFF000000, 0xFFFFFFFF), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(0xFF3366CC, 0xFF3366CC), 1.0, 1e-9);
    // A lone candidate is returned whatever its contrast, here about 4.48 on white. Once black is
    // offered too, its 21 wins.
    EXPECT_EQ(pickContrastingColor(0xFFFFFFFF, {0xFF777777}), 0xFF777777u);
    EXPECT_EQ(pickContrastingColor(0xFFFFFFFF, {0xFF777777, 0xFF000000, 0xFF000000}), 0xFF000000u);
    // The first of each colour stays in its place; later repeats go.
    EXPECT_EQ(distinctColors({1, 2, 1, 3}), (std::vector<design::Argb>{1, 2, 3}));
    EXPECT_EQ(rubberBandOffset(0), 0);
    EXPECT_DOUBLE_EQ(rubberBandOffset(-80), -rubberBandOffset(80));
    // However far the pull, the offset stays under 260, and pulls in either direction are damped
    // alike.
    EXPECT_LT(rubberBandOffset(1e9), 260);
    const design::Hsl deep = design::toHsl(deepenAccent(0xFFFFB4C8));
    // The small tolerance allows for the rounding to 8-bit channels before the lightness is read
    // back.
    EXPECT_LE(deep.lightness, 0.42 + 1e-3);
}

TEST(NoteRowHelpers, TintGradient) {
    struct Case {
        double intensity;
        std::array<double, 4> stops;
        std::array<double, 4> opacities;
    };
    // With a = 0.22 the second stop is 0.32 × 0.22 = 0.0704. The third would be 0.68 × 0.22 =
    // 0.1496, less than 0.08 further on, so the gap wins with 0.1504, and the last follows at
    // 0.2304. Opacities grow with the intensity up to a cap: at 5 the third is 5 × 0.14 = 0.7, and
    // at 20 the last would be 0.6 but is held at 0.4.
    const std::vector<Case> cases = {
        // At 0 the stops still spread (a = 0.22) but nothing shows.
        {0.0, {0, 0.0704, 0.1504, 0.2304}, {0, 0, 0, 0}},
        // At 1 the middle stop comes from 0.68 × a, the last from a.
        {1.0, {0, 0.32, 0.68, 1.0}, {0.4, 0.27, 0.14, 0.03}},
        // Below 0 and above 1 the stops hold at the ends; the opacities keep their caps.
        {-2.0, {0, 0.0704, 0.1504, 0.2304}, {0, 0, 0, 0}},
        {5.0, {0, 0.32, 0.68, 1.0}, {0.8, 0.8, 0.7, 0.15}},
        {20.0, {0, 0.32, 0.68, 1.0}, {0.8, 0.8, 0.8, 0.4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        const auto stops = tintGradientStops(c.intensity);
        const auto opacities = tintGradientOpacities(c.intensity);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(stops[i], c.stops[i], 1e-9) << i;
            EXPECT_NEAR(opacities[i], c.opacities[i], 1e-9) << i;
        }
    }
    // The stops only ever move right, at least 0.08 apart after the first.
    for (double t = 0; t <= 1.0; t += 0.05) {
        const auto s = tintGradientStops(t);
        EXPECT_GT(s[2], s[1]);
        EXPECT_GT(s[3], s[2]);
    }
    // One colour: its own alpha gives way to each stop's opacity.
    const auto gradient = singleColorTintGradient(0x803366CC, 1.0);
    EXPECT_EQ(gradient[0], (TintGradientStop{0.0, 0x663366CC}));  // 0.4 of 255 is 102
    EXPECT_NEAR(gradient[2].offset, 0.68, 1e-9);
    EXPECT_EQ(gradient[3].color, 0x083366CCu);  // 0.03 of 255 rounds to 8
    // Even an opaque colour is fully transparent in each stop at intensity 0.
    for (const TintGradientStop& stop : singleColorTintGradient(0xFF3366CC, 0.0)) {
        EXPECT_EQ(design::alphaOf(stop.color), 0);
    }
}

TEST(MarkdownRules, HeadingColoursAndSizes) {
    const design::Argb first = 0xFF101828, second = 0xFF1A48CE, third = 0xFF397D73;
    // With no overrides, level 3 takes the second colour, level 5 the third, and level 6 the first
    // one faded to 0.85.
    EXPECT_EQ(markdownHeadingColor({}, first, second, third, 3), second);
    EXPECT_EQ(markdownHeadingColor({}, first, second, third, 5), third);
    EXPECT_EQ(markdownHeadingColor({}, first, second, third, 6), design::withOpacity(first, 0.85));
    // A colour set for the level itself goes before the three defaults.
    EXPECT_EQ(markdownHeadingColor({{2, 0xFFABCDEF}}, first, second, third, 2), 0xFFABCDEFu);
    EXPECT_DOUBLE_EQ(headingSizeFactor(6), 1.05);
    EXPECT_DOUBLE_EQ(headingSizeFactor(3), 1.35);
}

}  // namespace
}  // namespace kestrova::home

namespace kestrova::home {
namespace {

// The frame depends only on the progress, from 0 to 1, and the reduced motion flag, so any moment
// can be checked without a running animation.
TEST(ProjectDoneCheck, StartEndAndReducedMotion) {
    const ProjectDoneCheckFrame start = projectDoneCheckFrame(0, false);
    EXPECT_DOUBLE_EQ(start.discScale, 0.6);
    EXPECT_DOUBLE_EQ(start.fillStrength, 0);
    EXPECT_DOUBLE_EQ(start.check, 0);
    EXPECT_DOUBLE_EQ(start.washOpacity, 0);
    const ProjectDoneCheckFrame end = projectDoneCheckFrame(1, false);
    EXPECT_DOUBLE_EQ(end.discOpacity, 0);
    EXPECT_NEAR(end.washOpacity, 0, 1e-12);
    // The pop overshoots on its way in.
    double peak = 0;
    // The overshoot lies between frames, so the first fifth is sampled in small steps and only the
    // highest value is kept.
    for (double t = 0; t <= 0.2; t += 0.005) {
        peak = std::max(peak, projectDoneCheckFrame(t, false).pop);
    }
    EXPECT_GT(peak, 1.0);
    // Reduced motion shows the finished check at progress 0 already: disc at full size, no ring,
    // nothing left to grow.
    const ProjectDoneCheckFrame reduced = projectDoneCheckFrame(0, true);
    EXPECT_DOUBLE_EQ(reduced.check, 1);
    EXPECT_DOUBLE_EQ(reduced.ring, 0);
    EXPECT_DOUBLE_EQ(reduced.discScale, 1);
}

}  // namespace
}  // namespace kestrova::home
