// The cat layer as a real widget over a page, under real pointer input: a control under the cat
// still gets its click while the cat and its treat take theirs; the spots views offer are found
// only while visible enough; and the cat napping on a spot, saved as a picture.
#include "features/festive/widgets/festive_cat_host.h"

#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/fixed.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/layout.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>
#include "support/test_paths.h"

#include <filesystem>

#include "core/async/manual_timer_source.h"
#include "support/gtk_pump.h"
#include "support/xtest_input.h"

namespace kestrova::festive {

struct CatHostUiAccess {
    // Scans now, as the room check would, without letting the cat move.
    static void scan(CatHostState& s) { s.refreshObstacles(); }
};

namespace {

class CatHostUi : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gtk_test::initGtk() || !gtk_test::hasXTest()) {
            GTEST_SKIP() << "no display with XTEST";
        }
        window = std::make_unique<Gtk::Window>();
        page = std::make_unique<Page>();
        window->set_default_size(700, 480);
        page->overlay.add(page->fixed);
        festive.catCompanion = true;
        FestiveCatHostDeps deps;
        deps.festive = [this] { return festive; };
        deps.timers = timers;
        deps.addHeart = [this] { return ++hearts; };
        deps.catHearts = [this] { return hearts; };
        deps.reducedMotion = [] { return false; };
        deps.batInView = [this] { return bat; };
        deps.seed = 11;
        host = std::make_unique<FestiveCatHost>(std::move(deps));
        page->overlay.add_overlay(*host);
        page->overlay.set_overlay_pass_through(*host, true);
        window->add(page->overlay);
    }
    void TearDown() override {
        host.reset();
        window.reset();
        page.reset();
    }
    void showAndArrive() {
        window->show_all();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return host->get_mapped(); }, 5000));
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return host->get_width() >= 700; }, 3000));
        gtk_test::pump(100);
        advance(0);
        advance(3000 + 3200 + 700);
        ASSERT_TRUE(host->state().isSettled());
    }
    void advance(int ms) {
        timers->advance(std::chrono::milliseconds(ms));
        ASSERT_TRUE(gtk_test::drawNow(*host));
    }
    void pointerAt(double x, double y) {
        gtk_test::pointerTo(GTK_WIDGET(host->gobj()), static_cast<int>(x), static_cast<int>(y));
    }
    void click(double x, double y) {
        pointerAt(x, y);
        gtk_test::button(true);
        gtk_test::button(false);
    }

    Festive festive;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<Gtk::Window> window;
    struct Page {
        Gtk::Overlay overlay;
        Gtk::Fixed fixed;
        Gtk::Button under{"under"};
        Gtk::Button shelf{"shelf"};
        Gtk::Frame nap;
    };
    std::unique_ptr<Page> page;
    std::unique_ptr<FestiveCatHost> host;
    int hearts = 0;
    std::optional<CatPoint> bat;
};

TEST_F(CatHostUi, AButtonUnderTheCatGetsItsClickWhileTheCatAndTheTreatTakeTheirs) {
    showAndArrive();
    const CatPoint feet = host->state().pos();
    // An 80 × 36 button under the cat's lower part, from 34 above the feet to the window's bottom.
    int clicks = 0, shelfClicks = 0;
    page->under.set_size_request(80, 36);
    page->under.signal_clicked().connect([&] { ++clicks; });
    page->fixed.put(page->under, static_cast<int>(feet.x - 40), static_cast<int>(feet.y - 34));
    page->under.show();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return page->under.get_allocated_width() == 80; }, 3000));
    CatHostUiAccess::scan(host->state());
    advance(16);
    ASSERT_TRUE(host->catArea());
    ASSERT_EQ(host->state().pos(), feet);
    ASSERT_TRUE(host->catArea()->contains({feet.x, feet.y - 10}));

    click(feet.x, feet.y - 10);  // the cat is drawn here, over the button
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return clicks == 1; }, 2000));
    EXPECT_FALSE(host->state().purr.started());
    // The cat watched that pointer over the button too, without taking it.
    ASSERT_TRUE(host->state().pointer());
    EXPECT_NEAR(host->state().pointer()->x, feet.x, 1);
    EXPECT_NEAR(host->state().pointer()->y, feet.y - 10, 1);

    click(feet.x, feet.y - 40);  // the cat's ears, over nothing: the cat's own tap
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return host->state().purr.started(); }, 2000));
    EXPECT_EQ(clicks, 1);

    // A treat on its shelf over another button: pressing it picks up the treat.
    host->state().dropTreat();
    advance(800);
    ASSERT_TRUE(host->treatArea());
    const CatPoint fish = host->state().treat()->position;
    page->shelf.set_size_request(80, 36);
    page->shelf.signal_clicked().connect([&] { ++shelfClicks; });
    page->fixed.put(page->shelf, static_cast<int>(fish.x - 40), static_cast<int>(fish.y - 18));
    page->shelf.show();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return page->shelf.get_allocated_width() == 80; }, 3000));
    advance(16);
    pointerAt(fish.x, fish.y);
    gtk_test::button(true);
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return host->state().treat()->held; }, 2000));
    pointerAt(fish.x + 200, fish.y - 100);
    gtk_test::button(false);
    gtk_test::pump(100);
    EXPECT_EQ(shelfClicks, 0);
    EXPECT_FALSE(host->state().treat()->held);

    // Away, the layer lets everything through.
    festive.catCompanion = false;
    host->festiveChanged();
    advance(16);
    EXPECT_FALSE(host->takesPointerAt(feet.x, feet.y - 40));
}

TEST_F(CatHostUi, AKeyPressWakesTheCatAndStillReachesTheFocusedField) {
    Gtk::Entry field;
    field.set_size_request(200, 30);
    page->fixed.put(field, 300, 40);
    showAndArrive();
    window->present();
    pointerAt(400, 55);  // keyboard focus follows the pointer on a bare display
    field.grab_focus();
    gtk_test::pump(100);
    ASSERT_FALSE(host->state().userBusy());
    gtk_test::keyChord({GDK_KEY_k});
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return field.get_text() == "k"; }, 2000));
    EXPECT_TRUE(host->state().userBusy());
    advance(6000);
    EXPECT_FALSE(host->state().userBusy());
}

TEST_F(CatHostUi, ABatComingIntoViewIsSeenByTheCat) {
    showAndArrive();
    bat = CatPoint{600, 80};
    advance(16);  // the frame that sees it
    advance(900);
    EXPECT_TRUE(host->state().chatter.running(host->state().nowMs()));
}

TEST_F(CatHostUi, SpotsAreFoundOnlyWhileVisibleEnoughAndTheLatestWins) {
    Gtk::Frame first, second, hidden;
    Gtk::Stack stack;
    // A layout's children may reach past its edges without making the window grow.
    Gtk::Layout area;
    area.set_size_request(700, 480);
    page->fixed.put(area, 0, 0);
    Gtk::Label shown("shown");
    first.set_size_request(200, 100);
    second.set_size_request(200, 100);
    hidden.set_size_request(200, 100);
    area.put(first, 20, 100);
    area.put(second, 300, 100);
    stack.add(shown, "shown");
    stack.add(hidden, "hidden");
    area.put(stack, 20, 250);
    registerCatSpot(first);
    registerCatSpot(second);
    registerCatSpot(hidden);  // last, but on a page of the stack that is not showing
    window->show_all();
    stack.set_visible_child("shown");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return second.get_allocated_width() == 200; }, 3000));
    gtk_test::pump(60);
    auto found = findCatSpot(CatSpotKind::nap, *host);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->x, 300);
    EXPECT_FALSE(findCatSpot(CatSpotKind::scratch, *host));
    const int bottom = host->get_height();
    // Scrolled half out of the window the latest is passed over; at 60 % of its height it counts,
    // and its whole area is the answer.
    area.move(second, 300, bottom - 50);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            int x = 0, y = 0;
            return second.translate_coordinates(*host, 0, 0, x, y) && y == bottom - 50;
        },
        3000));
    found = findCatSpot(CatSpotKind::nap, *host);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->x, 20);
    area.move(second, 300, bottom - 60);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            int x = 0, y = 0;
            return second.translate_coordinates(*host, 0, 0, x, y) && y == bottom - 60;
        },
        3000));
    found = findCatSpot(CatSpotKind::nap, *host);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->x, 300);
    EXPECT_EQ(found->h, 100);
}

TEST_F(CatHostUi, TheCatNapsOnTheSpotAViewOffers) {
    page->nap.set_size_request(360, 140);
    page->nap.set_label("Capture");
    page->fixed.put(page->nap, 170, 250);
    registerCatSpot(page->nap);
    showAndArrive();
    EXPECT_TRUE(std::holds_alternative<CatOnNap>(host->state().rest()));
    EXPECT_DOUBLE_EQ(host->state().pos().y, 251);
    EXPECT_DOUBLE_EQ(host->state().pos().x, 170 + 0.72 * 360);
    // Asleep, for the picture.
    host->state().keyDown();
    ASSERT_TRUE(gtk_test::drawNow(*host));
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window->get_width(),
                                               window->get_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(window->gobj()), cr->cobj());
    surface->flush();
    std::filesystem::create_directories(KESTROVA_ARTIFACT_DIR);
    surface->write_to_png(
        (std::filesystem::path(KESTROVA_ARTIFACT_DIR) / "cat-on-nap-spot.png").string());
    // The figure is drawn where the cat sits: its fur darkens the spot's top edge.
    const unsigned char* px = surface->get_data() + (251 - 12) * surface->get_stride() +
                              4 * static_cast<int>(170 + 0.72 * 360);
    EXPECT_LT(px[1], 0x60) << "a black cat sits there";
}

}  // namespace
}  // namespace kestrova::festive
