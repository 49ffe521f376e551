// The phone folders page: the "Folders" button and Escape slide it in and out over 320 ms, a drag
// from the left edge follows the pointer and settles by distance or speed, a sideways drag on the
// shown page closes it, and with animations off it opens and closes at once. Real pointer (XTEST).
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
        button_ = gtk_test::findNamed<Gtk::Button>(rig_->screen(), "phone-folders-button");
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
    bool pageShown() { return rig_->screen().sidebar().get_visible() && !slide_->moving(); }
    bool listShown() { return !rig_->screen().sidebar().get_visible() && !slide_->moving(); }
    // Presses on the edge strip, moves right by `steps` × `step` px `pauseMs` apart, optionally
    // rests, and lets go.
    void edgeDrag(int steps, int step, int pauseMs, bool rest) {
        ASSERT_TRUE(placed(*edge_));
        GtkWidget* edge = GTK_WIDGET(edge_->gobj());
        gtk_test::pointerTo(edge, 8, 200);
        gtk_test::button(true);
        for (int i = 1; i <= steps; ++i) {
            gtk_test::pointerTo(edge, 8 + i * step, 200);
            gtk_test::pump(pauseMs);
        }
        if (rest) {
            gtk_test::pump(200);
        }
        gtk_test::button(false);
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
    GtkWidget* edge = GTK_WIDGET(edge_->gobj());
    gtk_test::pointerTo(edge, 8, 200);
    gtk_test::button(true);
    for (int i = 1; i <= 12; ++i) {
        gtk_test::pointerTo(edge, 8 + i * 10, 200);
    }
    // A loaded loop may still hold the last moves.
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return std::abs(slide_->value() - 120 / width) < 0.03; }, 2000));
    EXPECT_TRUE(slide_->moving());
    EXPECT_NEAR(slide_->value(), 120 / width, 0.03);
    gtk_test::pump(200);
    gtk_test::button(false);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !slide_->moving(); }, 2000));
    EXPECT_TRUE(listShown());

    // Slowly past 0.4 of the width: opens.
    edgeDrag(30, 10, 0, true);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !slide_->moving(); }, 2000));
    EXPECT_TRUE(pageShown());

    // The quick strokes are played by the server at a hand's pace, so their speed is the same
    // however slowly this loop reads them; what the slide showed is taken at the last move. A
    // server held up by other work stamps them late, and the slide rightly reads a slow drag:
    // such a stroke says nothing of the rule, so it is played again from where it started.
    struct Stroke {
        std::vector<guint32> times;  // of the moves after the hold, and of the release
        bool released = false;
        bool movingAtLastMove = false;
        double valueAtLastMove = -1;
    } stroke;
    gtk_test::EventWatch watch([&](const GdkEvent& e) {
        if (e.type == GDK_MOTION_NOTIFY && (e.motion.state & GDK_BUTTON1_MASK) != 0) {
            stroke.times.push_back(e.motion.time);
            stroke.movingAtLastMove = slide_->moving();
            stroke.valueAtLastMove = slide_->value();
        } else if (e.type == GDK_BUTTON_RELEASE) {
            stroke.times.push_back(e.button.time);
            stroke.released = true;
        }
    });
    constexpr unsigned long kStepMs = 40;
    // The first move may follow a hold; every later gap is one step, give or take half of one.
    const auto atPace = [&] {
        for (std::size_t i = 1; i < stroke.times.size(); ++i) {
            if (stroke.times[i] - stroke.times[i - 1] > kStepMs * 3 / 2) {
                return false;
            }
        }
        return stroke.times.size() >= 3;
    };
    const auto play = [&](const std::function<void()>& from,
                          const std::function<void()>& strokeIt) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            from();
            stroke = {};
            strokeIt();
            if (!gtk_test::pumpUntil([&] { return stroke.released; }, 5000) ||
                !gtk_test::pumpUntil([&] { return !slide_->moving(); }, 2000)) {
                return false;
            }
            if (atPace()) {
                return true;
            }
        }
        return false;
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
        ASSERT_TRUE(placed(rig_->screen().sidebar()));
    };

    // A quick sideways drag on the shown page closes it.
    GtkWidget* page = GTK_WIDGET(rig_->screen().sidebar().gobj());
    ASSERT_TRUE(play(fromPage, [&] {
        const int x = rig_->screen().sidebar().get_allocated_width() - 20;
        gtk_test::timedStroke(
            page, {x, 500}, {{x - 30, 500}, {x - 60, 500}, {x - 90, 500}, {x - 120, 500}}, kStepMs);
    }));
    EXPECT_TRUE(stroke.movingAtLastMove);
    EXPECT_GT(stroke.valueAtLastMove, 0.0);
    EXPECT_LT(stroke.valueAtLastMove, 1.0);
    EXPECT_TRUE(listShown());

    // A short fling: opens by its speed though it travelled little.
    ASSERT_TRUE(play(fromList, [&] {
        gtk_test::timedStroke(edge, {8, 200}, {{38, 200}, {68, 200}, {98, 200}}, kStepMs);
    }));
    EXPECT_LT(stroke.valueAtLastMove, 0.4);
    EXPECT_TRUE(pageShown());

    // The same fling after the press was held a while, every event read at once as a busy loop
    // reads them: judged by its own last moves still, not by the whole time since the press.
    ASSERT_TRUE(play(fromList, [&] {
        gtk_test::timedStroke(edge, {8, 200}, {{38, 200}, {68, 200}, {98, 200}}, kStepMs, 500);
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
