// The phone folders page: the "Folders" button and Escape slide it in and out over 320 ms, a drag
// from the left edge follows the pointer and settles by distance or speed, a sideways drag on the
// shown page closes it, and with animations off it opens and closes at once. The drags' events
// carry their own time stamps (gtk_test::StampedDrag), so their speed is the test's on any loop.
#include <gtest/gtest.h>

#include <gtkmm/settings.h>

#include <cmath>
#include <functional>
#include <vector>

#include "design/motion/motion_clock.h"
#include "features/home_screen/logic/phone_folders_motion.h"
#include "features/home_screen/widgets/phone_folders_slide.h"
#include "home_ui_support.h"
#include "support/widget_lookup.h"

namespace kestrova::home {
namespace {

using testing::dataHome;
using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;
namespace fs = std::filesystem;

void setAnimations(bool on) {
    Gtk::Settings::get_default()->property_gtk_enable_animations() = on;
}

class PhoneFoldersUi : public HomeUiTest {
  protected:
    void SetUp() override {
        HomeUiTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        setAnimations(true);
        rig_ = std::make_unique<HomeRig>(freshFile("phone-folders"), 600, 900, false);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return !rig_->screen().desktopLayout(); }, 5000));
        gtk_test::pump(200);
        slide_ = gtk_test::findNamed<PhoneFoldersSlide>(rig_->screen(), "phone-folders-slide");
        edge_ = gtk_test::findNamed<Gtk::Widget>(rig_->screen(), "phone-folders-edge");
        button_ = gtk_test::findNamed<Gtk::Button>(rig_->screen(), "home-header-folders-button");
        ASSERT_NE(slide_, nullptr);
        ASSERT_NE(edge_, nullptr);
        ASSERT_NE(button_, nullptr);
    }
    void TearDown() override {
        setAnimations(true);
        rig_.reset();
    }
    // Until a press on `w` finds it: shown again after a settle, it is placed by the next
    // frame's layout.
    static bool placed(Gtk::Widget& w) {
        if (!gtk_test::pumpUntil([&] { return w.get_mapped(); }, 2000)) {
            return false;
        }
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(w.gobj()));
        const gint64 at = gdk_frame_clock_get_frame_counter(clock);
        w.queue_draw();
        return gtk_test::pumpUntil([&] { return gdk_frame_clock_get_frame_counter(clock) > at; },
                                   2000);
    }
    bool pageShown() { return rig_->screen().phoneFolders().get_visible() && !slide_->moving(); }
    bool listShown() { return !rig_->screen().phoneFolders().get_visible() && !slide_->moving(); }
    // Presses on the edge strip, moves right by `steps` x `step` px `stepMs` apart, optionally
    // rests 200 ms, and lets go; then waits for the slide to settle.
    void edgeDrag(int steps, int step, guint32 stepMs, bool rest) {
        ASSERT_TRUE(placed(*edge_));
        gtk_test::StampedDrag drag(GTK_WIDGET(edge_->gobj()), 8, 200);
        ASSERT_TRUE(drag.valid());
        guint32 at = 0;
        for (int i = 1; i <= steps; ++i) {
            at += stepMs;
            drag.moveTo(8 + i * step, 200, at);
        }
        drag.release(at + (rest ? 200 : stepMs));
        awaitRelease();
    }
    // Until GTK has handled the drag's release and the slide has settled.
    void awaitRelease() {
        bool released = false;
        gtk_test::EventWatch watch(
            [&](const GdkEvent& e) { released = released || e.type == GDK_BUTTON_RELEASE; });
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return released && !slide_->moving(); }, 5000));
    }
    std::unique_ptr<HomeRig> rig_;
    PhoneFoldersSlide* slide_ = nullptr;
    Gtk::Widget* edge_ = nullptr;
    Gtk::Button* button_ = nullptr;
};

TEST_F(PhoneFoldersUi, TheButtonSlidesThePageInAndEscapeSlidesItOut) {
    EXPECT_TRUE(edge_->get_visible());
    EXPECT_GE(edge_->get_margin_top(), 1);  // below the header
    // The slide's time moves only when the test moves it: midway is midway on any loop.
    design::ManualMotionClock clock;
    button_->clicked();
    gtk_test::pump(60);
    ASSERT_TRUE(slide_->moving());
    EXPECT_EQ(slide_->value(), 0.0);
    clock.advanceMs(120);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return slide_->value() > 0; }, 2000));
    ASSERT_TRUE(slide_->moving());
    EXPECT_GT(slide_->value(), 0.0);
    EXPECT_LT(slide_->value(), 1.0);
    rig_->window().queue_draw();
    gtk_test::pump(20);
    auto shot = design::gallery::drawWindow(rig_->window());
    ASSERT_TRUE(shot);
    design::gallery::saveArtifact(shot, "home-phone-folders-slide");
    clock.advanceMs(kPhoneFoldersMs);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return pageShown(); }, 2000));
    EXPECT_EQ(slide_->value(), 1.0);
    EXPECT_FALSE(edge_->get_visible());

    gtk_test::keyChord({XK_Escape});
    ASSERT_TRUE(slide_->moving());
    clock.advanceMs(kPhoneFoldersMs);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return listShown(); }, 2000));
    EXPECT_EQ(slide_->value(), 0.0);
    EXPECT_TRUE(edge_->get_visible());
}

TEST_F(PhoneFoldersUi, AnEdgeDragFollowsThePointerAndSettlesByDistanceOrSpeed) {
    const double width = rig_->screen().get_allocated_width();
    // A slow short drag, held before letting go: follows, then snaps back.
    ASSERT_TRUE(placed(*edge_));
    {
        gtk_test::StampedDrag drag(GTK_WIDGET(edge_->gobj()), 8, 200);
        ASSERT_TRUE(drag.valid());
        for (int i = 1; i <= 12; ++i) {
            drag.moveTo(8 + i * 10, 200, static_cast<guint32>(i) * 40);
        }
        EXPECT_TRUE(gtk_test::pumpUntil(
            [&] { return std::abs(slide_->value() - 120 / width) < 0.03; }, 5000));
        EXPECT_TRUE(slide_->moving());
        EXPECT_NEAR(slide_->value(), 120 / width, 0.03);
        drag.release(12 * 40 + 200);  // held still for 200 ms
    }
    awaitRelease();
    EXPECT_TRUE(listShown());

    // Slowly past 0.4 of the width: opens.
    edgeDrag(30, 10, 16, true);
    EXPECT_TRUE(pageShown());

    GtkWidget* edge = GTK_WIDGET(edge_->gobj());
    // What the slide showed is taken at the last move, once GTK has handled it.
    struct Stroke {
        bool released = false;
        bool movingAtLastMove = false;
        double valueAtLastMove = -1;
    } stroke;
    gtk_test::EventWatch watch([&](const GdkEvent& e) {
        if (e.type == GDK_MOTION_NOTIFY && (e.motion.state & GDK_BUTTON1_MASK) != 0) {
            stroke.movingAtLastMove = slide_->moving();
            stroke.valueAtLastMove = slide_->value();
        } else if (e.type == GDK_BUTTON_RELEASE) {
            stroke.released = true;
        }
    });
    constexpr guint32 kStepMs = 40;
    const auto play = [&](const std::function<void()>& from,
                          const std::function<bool()>& strokeIt) {
        from();
        stroke = {};
        return strokeIt() && gtk_test::pumpUntil([&] { return stroke.released; }, 5000) &&
               gtk_test::pumpUntil([&] { return !slide_->moving(); }, 5000);
    };
    const auto fromList = [&] {
        if (!listShown()) {
            gtk_test::keyChord({XK_Escape});
            ASSERT_TRUE(gtk_test::pumpUntil([&] { return listShown(); }, 2000));
        }
        ASSERT_TRUE(placed(*edge_));
    };
    const auto fromPage = [&] {
        if (!pageShown()) {
            button_->clicked();
            ASSERT_TRUE(gtk_test::pumpUntil([&] { return pageShown(); }, 2000));
        }
        ASSERT_TRUE(placed(rig_->screen().phoneFolders()));
    };

    // A quick sideways drag on the shown page closes it.
    GtkWidget* page = GTK_WIDGET(rig_->screen().phoneFolders().gobj());
    ASSERT_TRUE(play(fromPage, [&] {
        const int x = rig_->screen().phoneFolders().get_allocated_width() - 20;
        return gtk_test::stampedStroke(
            page, {x, 500}, {{x - 30, 500}, {x - 60, 500}, {x - 90, 500}, {x - 120, 500}}, kStepMs);
    }));
    EXPECT_TRUE(stroke.movingAtLastMove);
    EXPECT_GT(stroke.valueAtLastMove, 0.0);
    EXPECT_LT(stroke.valueAtLastMove, 1.0);
    EXPECT_TRUE(listShown());

    // A short fling: opens by its speed though it travelled little.
    ASSERT_TRUE(play(fromList, [&] {
        return gtk_test::stampedStroke(edge, {8, 200}, {{38, 200}, {68, 200}, {98, 200}}, kStepMs);
    }));
    EXPECT_LT(stroke.valueAtLastMove, 0.4);
    EXPECT_TRUE(pageShown());

    // The same fling after the press was held a while, every event read at once as a busy loop
    // reads them: judged by its own last moves still, not by the whole time since the press.
    ASSERT_TRUE(play(fromList, [&] {
        return gtk_test::stampedStroke(edge, {8, 200}, {{38, 200}, {68, 200}, {98, 200}}, kStepMs,
                                       500);
    }));
    EXPECT_LT(stroke.valueAtLastMove, 0.4);
    EXPECT_TRUE(pageShown());
}

TEST_F(PhoneFoldersUi, WithAnimationsOffThePageOpensAndClosesAtOnce) {
    setAnimations(false);
    button_->clicked();
    EXPECT_FALSE(slide_->moving());
    EXPECT_TRUE(pageShown());
    gtk_test::keyChord({XK_Escape});
    EXPECT_FALSE(slide_->moving());
    EXPECT_TRUE(listShown());
}

}  // namespace
}  // namespace kestrova::home
