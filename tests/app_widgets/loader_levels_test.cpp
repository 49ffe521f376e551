/*
 * Checks the loader's timing in two stages: first the pure functions that turn a cycle position v
 * into a level for each of three strokes, then a real KestrovaLoader whose clock is moved by hand
 * with advance(). The widget tests compare what it shows with what the pure functions give for the
 * same elapsed time, so a failure in the first group should be settled before one in the second.
 * The desktop animation setting is shared by the whole process, and the fixture turns it off after
 * each widget test.
 */
#include "design/widgets/loader_levels.h"

#include <gtkmm/offscreenwindow.h>
#include <gtkmm/settings.h>

#include <cmath>

#include "design/widgets/kestrova_loader.h"
#include "widget_test_support.h"

namespace kestrova::app {
namespace {

TEST(LoaderLevels, CycleShape) {
    struct Case {
        double phase;
        double level;
    };
    // Rise over 40 %, fall over 40 %, rest for the last 20 %; the curve is symmetric about its
    // middle, so the halfway points sit at exactly 0.5.
    const Case cases[] = {{0.0, 0.0}, {0.2, 0.5}, {0.4, 1.0},  {0.6, 0.5},
                          {0.8, 0.0}, {0.9, 0.0}, {0.999, 0.0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(design::loaderCycleLevel(c.phase), c.level, 1e-6) << c.phase;
    }
    // A straight ramp would give 0.125 here and 0.875 at 0.35, so both bounds fail unless the rise
    // is eased at each end.
    EXPECT_LT(design::loaderCycleLevel(0.05), 0.1);  // slow start
    EXPECT_GT(design::loaderCycleLevel(0.35), 0.9);  // slow end
}

TEST(LoaderLevels, WaveRunsFromTheTriangleToTheRectangle) {
    const auto levels = design::loaderLevels(0.0, false);
    EXPECT_DOUBLE_EQ(levels[0], 0.0);
    // Each stroke is a ninth of a cycle ahead of the one before it. At v = 0 index 2, the
    // triangle, is therefore furthest into its rise, and the crest passes down to index 0.
    EXPECT_NEAR(levels[1], design::loaderCycleLevel(1.0 / 9), 1e-12);
    EXPECT_NEAR(levels[2], design::loaderCycleLevel(2.0 / 9), 1e-12);
    EXPECT_GT(levels[2], levels[1]);
    EXPECT_GT(levels[1], 0.0);
    // Phases wrap: at v = 0.9 stroke 1 is back at the start of its cycle.
    EXPECT_NEAR(design::loaderStrokePhase(0.9, 1), 0.0111111, 1e-6);
    EXPECT_NEAR(design::loaderStrokePhase(8.0 / 9, 1), 0.0, 1e-12);
}

TEST(LoaderLevels, ReducedMotionAndStartFull) {
    for (double v : {0.0, 0.3, 0.85}) {
        for (double level : design::loaderLevels(v, true)) {
            EXPECT_EQ(level, 1.0);
        }
        for (double level : design::loaderLevels(v, true, 0.5)) {
            EXPECT_EQ(level, 1.0);  // reduced motion wins over the blend
        }
        for (double level : design::loaderLevels(v, false, 0.0)) {
            EXPECT_EQ(level, 1.0);  // the first frame of a full start
        }
        const auto plain = design::loaderLevels(v, false);
        // The third argument blends from full strength to the plain wave: at 0.5 a plain level of
        // 0.2 shows as 0.6.
        const auto half = design::loaderLevels(v, false, 0.5);
        const auto done = design::loaderLevels(v, false, 1.0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(half[i], (1.0 + plain[i]) / 2, 1e-12);
            EXPECT_NEAR(done[i], plain[i], 1e-12);
        }
    }
}

TEST(LoaderLevels, OpacityAndStretch) {
    // A half-transparent colour gives strokes between 14 % and 50 %.
    EXPECT_DOUBLE_EQ(design::loaderStrokeOpacity(0.5, 0.0), 0.14);
    EXPECT_DOUBLE_EQ(design::loaderStrokeOpacity(0.5, 1.0), 0.5);
    EXPECT_DOUBLE_EQ(design::loaderStrokeScaleY(0.0), 0.94);
    EXPECT_DOUBLE_EQ(design::loaderStrokeScaleY(1.0), 1.0);
    EXPECT_EQ(&design::loaderStrokes(), &design::loaderStrokes());
    EXPECT_EQ(design::loaderStrokes()[2].size(), 3u);
}

class LoaderView : public testing::WidgetTest {
  protected:
    void TearDown() override {
        // The blend test leaves animations on, so the reset belongs here. There are no settings to
        // reset without a default screen.
        if (auto settings = Gtk::Settings::get_default()) {
            settings->property_gtk_enable_animations() = false;
        }
    }
};

TEST_F(LoaderView, FollowsTheDesktopAnimationSetting) {
    auto settings = Gtk::Settings::get_default();
    settings->property_gtk_enable_animations() = false;
    design::KestrovaLoader loader(32);
    Gtk::OffscreenWindow window;
    window.add(loader);
    window.show_all();
    EXPECT_TRUE(loader.motionReduced());
    EXPECT_FALSE(loader.running());
    for (double level : loader.currentLevels()) {
        EXPECT_EQ(level, 1.0);
    }
    // The property change is notified synchronously, so the loader has to react without the main
    // loop running.
    settings->property_gtk_enable_animations() = true;
    EXPECT_FALSE(loader.motionReduced());
    EXPECT_TRUE(loader.running());
    loader.advance(0.3);
    EXPECT_NE(loader.currentLevels()[0], 1.0);
    settings->property_gtk_enable_animations() = false;
    EXPECT_FALSE(loader.running());
    window.remove();
}

TEST_F(LoaderView, StartFullBlendsIntoTheCycleOver240Ms) {
    Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
    design::KestrovaLoader loader(64, std::nullopt, true);
    for (double level : loader.currentLevels()) {
        EXPECT_EQ(level, 1.0);
    }
    loader.advance(0.12);
    const double v = 0.12 / design::kLoaderPeriodSeconds;
    const auto plain = design::loaderLevels(v, false);
    const auto shown = loader.currentLevels();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(shown[i], (1.0 + plain[i]) / 2, 1e-9) << i;
    }
    // The total is now 0.32 s, past the blend. The cycle has counted from the first frame, so its
    // position is 0.32 s, not the 0.08 s since the blend ended.
    loader.advance(0.2);
    const auto later = design::loaderLevels(0.32 / design::kLoaderPeriodSeconds, false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(loader.currentLevels()[i], later[i], 1e-9) << i;
    }
}

}  // namespace
}  // namespace kestrova::app
