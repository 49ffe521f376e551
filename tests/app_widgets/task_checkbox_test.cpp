/*
 * Covers the task checkbox from its drawing numbers up to its behaviour. The geometry tests check
 * pure functions that take progress values and return stroke widths, points, colours and bands.
 * The widget tests then drive a SleekTaskCheckbox with update(), which replaces its configuration,
 * and advance(), which moves its animations by a given number of seconds. The widget never changes
 * its own value: a tap only reports the wish, and the owner's update() starts the animation.
 */
#include <vector>

#include "design/widgets/sleek_task_checkbox.h"
#include "design/widgets/task_checkbox_geometry.h"
#include "widget_test_support.h"

namespace kestrova::design {
namespace {

TEST(TaskCheckboxGeometry, MarkStrokeWidth) {
    // The width is 0.11 of the size but at least 2: a box of 18 would give 1.98 and is raised,
    // while 24 gives 2.64.
    const std::pair<double, double> cases[] = {{10, 2.0}, {18, 2.0}, {24, 2.64}, {40, 4.4}};
    for (auto [size, width] : cases) {
        EXPECT_NEAR(checkMarkStrokeWidth(size), width, 1e-12) << size;
    }
}

TEST(TaskCheckboxGeometry, MarkLegsSplitTheProgress) {
    const double w = 100;
    const double h = 100;
    EXPECT_TRUE(checkMarkPath(0.0, w, h).empty());
    // Progress below zero counts as not started instead of extending the line backwards.
    EXPECT_TRUE(checkMarkPath(-0.1, w, h).empty());

    // Halfway along the short leg.
    auto path = checkMarkPath(0.225, w, h);
    ASSERT_EQ(path.size(), 2u);
    // The short leg takes the first 0.45 of the progress, so 0.225 is its middle: halfway from
    // (24, 53) to (43, 72) is (33.5, 62.5).
    EXPECT_NEAR(path[1].x, 33.5, 1e-9);
    EXPECT_NEAR(path[1].y, 62.5, 1e-9);

    // At 0.45 the first leg is complete and the second has not started.
    path = checkMarkPath(0.45, w, h);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_NEAR(path[0].x, 24, 1e-9);
    EXPECT_NEAR(path[1].x, 43, 1e-9);
    EXPECT_NEAR(path[1].y, 72, 1e-9);

    path = checkMarkPath(1.0, w, h);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_NEAR(path[2].x, 76, 1e-9);
    EXPECT_NEAR(path[2].y, 33, 1e-9);

    // A wide box stretches the mark horizontally only.
    path = checkMarkPath(1.0, 200, 100);
    EXPECT_NEAR(path[2].x, 152, 1e-9);
    EXPECT_NEAR(path[2].y, 33, 1e-9);
}

// Opacities are fractions that end up as bytes: 0.06 x 255 = 15.3 is stored as 15, and 0.28 x 255
// = 71.4 as 71.
TEST(TaskCheckboxGeometry, FillGlowAndFlourishes) {
    const design::Argb accent = 0xFF3366CC;
    const CheckboxFill unchecked = checkboxFill(accent, 0);
    EXPECT_EQ(design::alphaOf(unchecked.to), 15);                // 0.06
    EXPECT_EQ(design::alphaOf(checkboxFill(accent, 1).to), 71);  // 0.28
    EXPECT_EQ(design::alphaOf(unchecked.from), 10);              // 68 % of the way from clear black
    EXPECT_EQ(design::redOf(unchecked.from), 35);                // 0x33 x 0.68, rounded

    EXPECT_EQ(checkboxGlow(0, 0).opacity, 0);
    const CheckboxGlow full = checkboxGlow(1, 0);
    EXPECT_NEAR(full.opacity, 0.34, 1e-12);
    EXPECT_NEAR(full.blur, 19, 1e-12);
    EXPECT_NEAR(full.spread, 1.2, 1e-12);
    EXPECT_NEAR(checkboxGlow(1, 1).opacity, 0.14, 1e-12);  // dims as the pulse runs out

    // The band exists only strictly between the ends, so nothing is drawn before the sweep starts
    // or after it finishes.
    EXPECT_FALSE(checkboxSweepBand(0, 20, 20));
    EXPECT_FALSE(checkboxSweepBand(1, 20, 20));
    const auto band = checkboxSweepBand(0.5, 20, 20);
    ASSERT_TRUE(band);
    EXPECT_NEAR(band->width, 18.4, 1e-12);
    // The band starts 9 above the box and is 38 high, so it also reaches 9 below a box of 20.
    EXPECT_NEAR(band->top, -9, 1e-12);
    EXPECT_NEAR(band->height, 38, 1e-12);

    EXPECT_FALSE(checkboxPulseRings(0, 5));
    // Just short of 1 shows the values the rings approach at their end; the wider tolerance
    // absorbs the remaining gap.
    const auto rings = checkboxPulseRings(0.999999, 5);
    ASSERT_TRUE(rings);
    EXPECT_NEAR(rings->inner.grow, 4.5, 1e-3);
    EXPECT_NEAR(rings->outer.grow, 6.975, 1e-3);
    EXPECT_NEAR(rings->inner.opacity, 0, 1e-3);
    EXPECT_NEAR(rings->outer.strokeWidth, 0.5, 1e-3);
}

TEST(TaskCheckboxGeometry, ReadableColours) {
    EXPECT_TRUE(colorCountsAsDark(0xFF000000));
    EXPECT_TRUE(colorCountsAsDark(0xFF3366CC));
    EXPECT_FALSE(colorCountsAsDark(0xFFFFFFFF));
    EXPECT_FALSE(colorCountsAsDark(0xFFFFD54F));
    EXPECT_EQ(checkboxHaloColor(0xFF000000), 0x57FFFFFFu);

    EXPECT_EQ(mostReadableOf(0xFFFFFFFF, {0xFF777777, 0xFF0F141C, 0xFFF7FAFF}), 0xFF0F141Cu);
    // The first candidate wins although it is mostly transparent: candidates are compared, and the
    // winner returned, as opaque colours.
    EXPECT_EQ(mostReadableOf(0xFF000000, {0x40F7FAFF, 0xFF0F141C}), 0xFFF7FAFFu);  // full opacity
    // Ties keep the earlier candidate.
    EXPECT_EQ(mostReadableOf(0xFF808080, {0xFF112233, 0xFF112233}), 0xFF112233u);
    // A later candidate still wins when its contrast is higher, even by this smallest step in
    // blue.
    EXPECT_EQ(mostReadableOf(0xFFFFFFFF, {0xFF000001, 0xFF000000}), 0xFF000000u);
}

class TaskCheckbox : public app::testing::WidgetTest {};

// The checkbox is controlled by its owner. If the owner ignores the request, the box must go on
// showing the old value.
TEST_F(TaskCheckbox, TapAsksForTheOppositeValueAndChangesNothing) {
    std::vector<bool> asked;
    SleekTaskCheckbox box({.value = false, .onChanged = [&](bool v) { asked.push_back(v); }});
    box.tap();
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_EQ(box.checkProgress(), 0.0);
    EXPECT_FALSE(box.pulseRunning());
}

// All three animations start together but end at different times, so each advance() lands on the
// end of one: 360, then 560, then 620 ms in total.
TEST_F(TaskCheckbox, CheckingRunsMarkPulseAndSweepTogether) {
    SleekTaskCheckbox box({.value = false});
    box.update({.value = true});
    EXPECT_TRUE(box.pulseRunning());
    EXPECT_TRUE(box.sweepRunning());
    box.advance(0.36);
    EXPECT_DOUBLE_EQ(box.checkProgress(), 1.0);
    EXPECT_TRUE(box.pulseRunning());
    box.advance(0.2);
    EXPECT_FALSE(box.pulseRunning());  // 560 ms
    EXPECT_TRUE(box.sweepRunning());
    box.advance(0.06);
    EXPECT_FALSE(box.sweepRunning());  // 620 ms
}

TEST_F(TaskCheckbox, CreatedCheckedShowsTheFullMarkWithoutFlourishes) {
    SleekTaskCheckbox box({.value = true});
    EXPECT_DOUBLE_EQ(box.checkProgress(), 1.0);
    EXPECT_FALSE(box.pulseRunning());
    EXPECT_FALSE(box.sweepRunning());
}

// Deferral holds back only the pulse and sweep; the mark itself is drawn at once. Releasing it
// while the value stays true plays them then.
TEST_F(TaskCheckbox, DeferredEffectsPlayWhenReleased) {
    SleekTaskCheckbox box({.value = false, .deferCheckEffects = true});
    box.update({.value = true, .deferCheckEffects = true});
    EXPECT_FALSE(box.pulseRunning());
    box.advance(0.4);
    EXPECT_DOUBLE_EQ(box.checkProgress(), 1.0);
    box.update({.value = true, .deferCheckEffects = false});
    EXPECT_TRUE(box.pulseRunning());
    EXPECT_TRUE(box.sweepRunning());
    // Clearing the deferral on an unchecked box plays nothing.
    SleekTaskCheckbox idle({.value = false, .deferCheckEffects = true});
    // A field left out of update() returns to its default, so this call clears the deferral
    // without naming it.
    idle.update({.value = false});
    EXPECT_FALSE(idle.pulseRunning());
}

TEST_F(TaskCheckbox, UncheckingDuringThePulseRetractsIn180Ms) {
    SleekTaskCheckbox box({.value = false});
    box.update({.value = true});
    box.advance(0.2);
    const double before = box.checkProgress();
    ASSERT_GT(before, 0.0);
    box.update({.value = false});
    EXPECT_FALSE(box.pulseRunning());
    EXPECT_FALSE(box.sweepRunning());
    // Retracting starts from the progress already reached, so the mark doesn't jump when the
    // change comes mid-animation.
    EXPECT_DOUBLE_EQ(box.checkProgress(), before);
    box.advance(0.09);
    EXPECT_GT(box.checkProgress(), 0.0);
    EXPECT_LT(box.checkProgress(), before);
    // Together with the previous step this makes 181 ms, just past the end, where the progress
    // must be exactly 0.
    box.advance(0.091);
    EXPECT_EQ(box.checkProgress(), 0.0);
    // Checking again starts from the bare box.
    box.update({.value = true});
    EXPECT_EQ(box.checkProgress(), 0.0);
    EXPECT_TRUE(box.pulseRunning());
}

// A given mark colour is used unchanged. Without one the colour is chosen by contrast, so the test
// checks its properties instead of an exact value.
TEST_F(TaskCheckbox, MarkColourDefaultsToTheMostReadable) {
    SleekTaskCheckbox given({.value = true, .checkColor = 0xFF123456});
    EXPECT_EQ(given.markColor(), 0xFF123456u);
    SleekTaskCheckbox dark({.value = true, .color = 0xFF202020});
    const design::Argb mark = dark.markColor();
    EXPECT_EQ(design::alphaOf(mark), 255);
    EXPECT_FALSE(colorCountsAsDark(mark));  // a dark accent on a dark theme gets a light mark
}

}  // namespace
}  // namespace kestrova::design
