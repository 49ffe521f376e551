// The row landing light on real rows: a chat that turns unread on screen lands once and then
// idles, one shown already unread only idles, reading the reply ends the light, and reduced
// motion paints nothing. Screenshots catch a landing frame in both themes.
#include <gtest/gtest.h>
#include <gtkmm/settings.h>

#include "list_ui_rig.h"

namespace kestrova::ai::testing {
namespace {

class AiChatRowLandingUi : public ListUiTest {
  public:
    void SetUp() override {
        ListUiTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The gallery starts GTK under reduced motion; these rows need their animations.
        Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
    }
    void TearDown() override {
        Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR);
        if (auto settings = Gtk::Settings::get_default()) {
            settings->property_gtk_enable_animations() = false;
        }
        ListUiTest::TearDown();
    }
};

TEST_F(AiChatRowLandingUi, TurningUnreadOnScreenLandsThenIdles) {
    addChat("shown-unread", "Already waiting", 600);
    addChat("fresh", "Fresh reply", 60);
    unread->markUnread("shown-unread", 1);
    open(500);
    ASSERT_TRUE(settle(2U));
    AiChatRowLanding& waiting = list().row("shown-unread")->landing();
    EXPECT_TRUE(waiting.running());
    EXPECT_FALSE(waiting.landing());  // shown already unread: straight to idle
    ASSERT_TRUE(gt::pumpUntil([&] { return waiting.painted(); }, 3000));

    AiChatRowLanding& fresh = list().row("fresh")->landing();
    EXPECT_FALSE(fresh.running());
    unread->markUnread("fresh", 2);
    ASSERT_TRUE(gt::pumpUntil([&] { return fresh.landing() && fresh.painted(); }, 3000));
    // The light lands on the status mark, at its leading edge.
    const LandingPoint p = fresh.currentPoint();
    EXPECT_GT(p.x, fresh.get_allocated_width() / 2.0);
    EXPECT_NEAR(p.y, fresh.get_allocated_height() / 2.0, 4);
    screenshot("landing-light");
    ASSERT_TRUE(gt::pumpUntil([&] { return !fresh.landing(); }, 4000));
    EXPECT_TRUE(fresh.running());  // idle after the landing

    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    unread->markRead("fresh");
    ASSERT_TRUE(gt::pumpUntil([&] { return !fresh.running(); }, 2000));
    unread->markUnread("fresh", 3);
    ASSERT_TRUE(gt::pumpUntil([&] { return fresh.landing() && fresh.painted(); }, 3000));
    screenshot("landing-dark");
}

TEST_F(AiChatRowLandingUi, ReducedMotionPaintsNothing) {
    addChat("c", "Waiting", 60);
    unread->markUnread("c", 1);
    open(500);
    ASSERT_TRUE(settle(1U));
    AiChatRowLanding& light = list().row("c")->landing();
    ASSERT_TRUE(gt::pumpUntil([&] { return light.painted(); }, 3000));
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    ASSERT_TRUE(gt::pumpUntil([&] { return !light.running(); }, 2000));
    light.queue_draw();
    ASSERT_TRUE(gt::pumpUntil([&] { return !light.painted(); }, 2000));
    unread->markRead("c");
    unread->markUnread("c", 2);
    gt::pump(100);
    EXPECT_FALSE(light.landing());
    EXPECT_FALSE(light.running());
}

// Right to left: the mark stands at the row's left and the light, drawn mirrored, still lands on
// it.
TEST_F(AiChatRowLandingUi, RightToLeftLandsOnTheMarkAtTheLeft) {
    Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_RTL);
    addChat("c", "Waiting", 60);
    unread->markUnread("c", 1);
    open(500);
    ASSERT_TRUE(settle(1U));
    AiChatRecentRow* r = list().row("c");
    AiChatRowLanding& light = r->landing();
    ASSERT_TRUE(gt::pumpUntil([&] { return light.painted(); }, 3000));
    int markX = 0, markY = 0;
    ASSERT_TRUE(const_cast<AiRecentChatStatusMark&>(r->statusMark())
                    .translate_coordinates(light, 0, 0, markX, markY));
    const double width = light.get_allocated_width();
    EXPECT_LT(markX, width / 2);
    EXPECT_NEAR(width - light.currentPoint().x, markX + 4, 0.5);
}

}  // namespace
}  // namespace kestrova::ai::testing
