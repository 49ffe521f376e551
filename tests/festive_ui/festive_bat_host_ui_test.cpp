// The bat layer as a real widget over a page, with real pointer and key events: the page gets
// every click outside the bat and its fig, the bat takes its own, the fig can be dragged to the
// bat, and the key sequence sends the bat by.
#include "features/festive/widgets/festive_bat_host.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include "core/async/manual_timer_source.h"
#include "features/festive/bat_sightings.h"
#include "support/gtk_pump.h"
#include "support/xtest_input.h"

namespace kestrova::festive {
namespace {

class BatHostUi : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gtk_test::initGtk() || !gtk_test::hasXTest()) {
            GTEST_SKIP() << "no display with XTEST";
        }
        window = std::make_unique<Gtk::Window>();
        page = std::make_unique<Page>();
        auto& fixed = page->fixed;
        auto& perch = page->perch;
        auto& under = page->under;
        auto& overlay = page->overlay;
        window->set_default_size(600, 400);
        fixed.put(perch, 100, 60);
        perch.set_size_request(200, 30);
        // A button partly under the hanging bat.
        fixed.put(under, 150, 80);
        under.set_size_request(160, 40);
        under.signal_clicked().connect([this] { ++clicks; });
        overlay.add(fixed);
        FestiveBatHostDeps deps;
        deps.festive = [this] { return festive; };
        deps.timers = timers;
        deps.addHeart = [this] { return ++hearts; };
        deps.batHearts = [this] { return hearts; };
        deps.reducedMotion = [] { return false; };
        deps.dark = [this] { return dark; };
        deps.seed = 7;
        host = std::make_unique<FestiveBatHost>(std::move(deps));
        overlay.add_overlay(*host);
        overlay.set_overlay_pass_through(*host, true);
        window->add(overlay);
        window->show_all();
        registerBatPerch(perch, BatPerchKind::hangBelow);
        ASSERT_TRUE(
            gtk_test::pumpUntil([&] { return host->get_mapped() && perch.get_mapped(); }, 5000));
        gtk_test::pump(100);
    }
    void TearDown() override {
        host.reset();
        window.reset();
        page.reset();
    }
    void hang() {
        host->startVisit(FestiveBatHost::Kind::hang, &page->perch);
        timers->advance(std::chrono::milliseconds(1300));  // arrived
        host->queue_draw();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return host->batTouchArea().has_value(); }, 3000));
    }
    void pointerAt(double x, double y) {
        gtk_test::pointerTo(GTK_WIDGET(host->gobj()), static_cast<int>(x), static_cast<int>(y));
    }

    Festive festive;  // enabled, the bat a friend
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<Gtk::Window> window;
    // Made once GTK runs (a widget needs the display).
    struct Page {
        Gtk::Overlay overlay;
        Gtk::Fixed fixed;
        Gtk::Label perch{"perch"};
        Gtk::Button under{"under"};
    };
    std::unique_ptr<Page> page;
    std::unique_ptr<FestiveBatHost> host;
    int clicks = 0;
    int hearts = 0;
    bool dark = false;
};

// The red channel of the layer's own drawing at (x, y).
int redAt(Gtk::Widget& layer, int x, int y) {
    auto surface =
        Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, layer.get_width(), layer.get_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(layer.gobj()), cr->cobj());
    surface->flush();
    const unsigned char* px = surface->get_data() + y * surface->get_stride() + x * 4;
    return px[3] == 0 ? -1 : px[2] * 255 / px[3];  // un-premultiplied
}

TEST_F(BatHostUi, APageButtonUnderTheBatGetsClicksOutsideIt) {
    hang();
    const BatHostRect bat = *host->batTouchArea();
    // The button's far end lies outside the bat's touch area: the page gets that click.
    pointerAt(300, 100);
    ASSERT_FALSE(bat.contains(300, 100));
    gtk_test::button(true);
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return clicks == 1; }, 2000));
    // A tap on the bat is the bat's: it flies off and the button below hears nothing.
    pointerAt(bat.x + bat.w / 2, bat.y + bat.h / 2);
    gtk_test::button(true);
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return host->leaving(); }, 2000));
    EXPECT_EQ(clicks, 1);
    timers->advance(std::chrono::milliseconds(1100));
    EXPECT_FALSE(host->visiting());
    // With the bat gone the whole layer lets the pointer through.
    host->queue_draw();
    gtk_test::pump(60);
    pointerAt(bat.x + bat.w / 2, bat.y + bat.h / 2);
    gtk_test::button(true);
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return clicks == 2; }, 2000));
}

// The layer sets its input shape only when the bat's or the fig's area changes; a layer whose
// window is made anew (hidden with its window dropped, shown again) must still let the page have
// every click, from its first event on.
TEST_F(BatHostUi, ALayerMadeAnewStillLetsThePageHaveItsClicks) {
    const auto clickUnder = [&](int expected) {
        pointerAt(200, 100);
        gtk_test::button(true);
        gtk_test::button(false);
        return gtk_test::pumpUntil([&] { return clicks == expected; }, 2000);
    };
    ASSERT_TRUE(clickUnder(1));
    for (int round = 2; round <= 3; ++round) {
        host->hide();
        gtk_widget_unrealize(GTK_WIDGET(host->gobj()));
        host->show();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return host->get_mapped(); }, 2000));
        gtk_test::pump(60);
        EXPECT_TRUE(clickUnder(round)) << "round " << round;
    }
    // And the bat, once there, still takes its own clicks after the layer was made anew.
    hang();
    host->hide();
    gtk_widget_unrealize(GTK_WIDGET(host->gobj()));
    host->show();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return host->get_mapped(); }, 2000));
    gtk_test::pump(60);
    const BatHostRect bat = *host->batTouchArea();
    pointerAt(bat.x + bat.w / 2, bat.y + bat.h / 2);
    gtk_test::button(true);
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return host->leaving(); }, 2000));
    EXPECT_EQ(clicks, 3);
}

TEST_F(BatHostUi, TheBatTakesTheLighterBodyInTheAppsDarkTheme) {
    hang();
    const auto [cx, cy] = *host->batCentre();
    const int light = redAt(*host, static_cast<int>(cx), static_cast<int>(cy));
    dark = true;
    const int darkRed = redAt(*host, static_cast<int>(cx), static_cast<int>(cy));
    EXPECT_NEAR(light, 0x15, 12);
    EXPECT_NEAR(darkRed, 0x4A, 12);
}

TEST_F(BatHostUi, AFigDraggedToTheBatIsEatenAndTheThirdHeartCelebrates) {
    festive.batFriend = false;  // a bat not yet befriended drops figs
    hearts = 2;                 // this fig is the third heart
    hang();
    host->dropFig();
    timers->advance(std::chrono::milliseconds(800));
    host->queue_draw();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return host->figTouchArea().has_value(); }, 3000));
    gtk_test::pump(60);
    const BatHostRect fig = *host->figTouchArea();
    const auto [bx, by] = *host->batCentre();
    pointerAt(fig.x + fig.w / 2, fig.y + fig.h / 2);
    gtk_test::button(true);
    pointerAt((fig.x + fig.w / 2 + bx) / 2, (fig.y + fig.h / 2 + by) / 2);
    pointerAt(bx + 10, by + 5);
    gtk_test::button(false);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return hearts == 3; }, 2000));
    EXPECT_TRUE(host->celebrating());  // "Friends for good"
    timers->advance(std::chrono::milliseconds(800));
    EXPECT_FALSE(host->figShown());
}

TEST_F(BatHostUi, ADrawnRowIsAPerchTheBatFollowsUntilItScrollsAway) {
    Gtk::DrawingArea rows;
    rows.set_size_request(300, 150);
    page->fixed.put(rows, 250, 200);
    rows.show();
    std::vector<BatPerchArea> areas{{11, 0, 10, 300, 40}, {12, 0, 60, 300, 40}};
    registerDrawnBatPerches(rows, BatPerchKind::sleepBelow, [&] { return areas; });
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return rows.get_mapped(); }, 3000));
    int drawn = 0;
    for (const BatPerch& p : mappedBatPerches()) {
        drawn += p.widget == &rows && p.kind == BatPerchKind::sleepBelow ? 1 : 0;
    }
    EXPECT_EQ(drawn, 2);  // one perch for each row

    host->startVisit(FestiveBatHost::Kind::sleep, &rows, 12);
    timers->advance(std::chrono::milliseconds(1300));
    host->queue_draw();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return host->batTouchArea().has_value(); }, 3000));
    const auto [cx, cy] = *host->batCentre();
    EXPECT_GT(cx, 250);
    EXPECT_LT(cx, 550);
    EXPECT_NEAR(cy, 200 + 60 + 40 - 2 + 12.5, 1);  // asleep under the second row's bottom edge
    ASSERT_TRUE(BatSightings::instance().position);
    EXPECT_EQ(BatSightings::instance().position->y, cy);

    // The row scrolls out of the list: the bat leaves, and no bat is on screen after.
    areas.pop_back();
    host->queue_draw();
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return host->leaving(); }, 3000));
    timers->advance(std::chrono::milliseconds(1100));
    EXPECT_FALSE(host->visiting());
    EXPECT_FALSE(BatSightings::instance().position);
}

TEST_F(BatHostUi, TheKeySequenceSendsTheBatBy) {
    window->present();
    pointerAt(20, 20);  // keyboard focus follows the pointer on a bare display
    gtk_test::pump(100);
    for (unsigned sym : {GDK_KEY_Up, GDK_KEY_Up, GDK_KEY_Down, GDK_KEY_Down, GDK_KEY_Left,
                         GDK_KEY_Right, GDK_KEY_Left, GDK_KEY_Right, GDK_KEY_b, GDK_KEY_a}) {
        gtk_test::keyChord({sym});
    }
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return host->visiting(); }, 2000));
    EXPECT_EQ(host->visitKind(), FestiveBatHost::Kind::flyBy);
    EXPECT_TRUE(host->userBusy());
    timers->advance(std::chrono::milliseconds(6000));
    EXPECT_FALSE(host->userBusy());
}

}  // namespace
}  // namespace kestrova::festive
