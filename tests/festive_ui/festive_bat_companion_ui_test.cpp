// The bat as the user's companion, on real widgets with the manual clock: fed a fig during its own
// event it stays on for the year (kept in the preferences), acts now and then, moves between
// perches and follows a perch that goes away; shooed or at the event's end it stops being the
// companion. Also the session that 30 minutes in the background end.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/async/manual_timer_source.h"
#include "core/prefs/preferences_store.h"
#include "features/festive/widgets/festive_bat_host.h"
#include "support/gtk_pump.h"
#include "support/xtest_input.h"

namespace kestrova::festive {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

Festive during(std::optional<std::string> event) {
    Festive f;
    if (event) {
        f.eventId = std::move(event);
        f.phase = FestivePhase::season;
    }
    return f;
}

class BatCompanionUi : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gtk_test::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        std::unique_ptr<char, decltype(&g_free)> dir(g_dir_make_tmp("batcomp-XXXXXX", nullptr),
                                                     &g_free);
        folder = dir.get();
        prefs = std::make_shared<PreferencesStore>(folder);
        window = std::make_unique<Gtk::Window>();
        page = std::make_unique<Page>();
        window->set_default_size(600, 400);
        page->fixed.put(page->hangA, 60, 60);
        page->fixed.put(page->sleepB, 320, 200);
        page->fixed.put(page->peek, 60, 300);
        for (Gtk::Label* l : {&page->hangA, &page->sleepB, &page->peek}) {
            l->set_size_request(200, 30);
        }
        page->overlay.add(page->fixed);
        window->add(page->overlay);
    }
    void TearDown() override {
        host.reset();
        window.reset();
        page.reset();
        prefs.reset();
        if (!folder.empty()) {
            std::filesystem::remove_all(folder);
        }
    }
    // Shows the window with the bat layer over the page and lets the layer's first frame pass.
    void makeHost() {
        FestiveBatHostDeps deps;
        deps.festive = [this] { return festive; };
        deps.timers = timers;
        deps.addHeart = [this] { return ++hearts; };
        deps.batHearts = [this] { return hearts; };
        deps.reducedMotion = [] { return false; };
        deps.prefs = prefs;
        deps.today = [] { return FestiveDateTime{2026, 10, 20, 21, 0, 0, 0}; };
        deps.seed = 11;
        host = std::make_unique<FestiveBatHost>(std::move(deps));
        host->festiveChanged();  // as the app does, before the layer's first frame
        page->overlay.add_overlay(*host);
        page->overlay.set_overlay_pass_through(*host, true);
        window->show_all();
        registerBatPerch(page->hangA, BatPerchKind::hangBelow);
        registerBatPerch(page->sleepB, BatPerchKind::sleepBelow);
        registerBatPerch(page->peek, BatPerchKind::peekAbove);
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return host->get_mapped() && page->sleepB.get_mapped(); }, 5000));
        gtk_test::pump(60);
        timers->advance(milliseconds(0));
    }
    // Hides every perch but `shown`, as a covered or scrolled-away view would be.
    void onlyInSight(const std::vector<Gtk::Widget*>& shown) {
        const std::vector<Gtk::Widget*> all{&page->hangA, &page->sleepB, &page->peek};
        const auto inSight = [&](Gtk::Widget* w) {
            return std::find(shown.begin(), shown.end(), w) != shown.end();
        };
        for (Gtk::Widget* w : all) {
            w->set_visible(inSight(w));
        }
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                return std::all_of(all.begin(), all.end(),
                                   [&](Gtk::Widget* w) { return w->get_mapped() == inSight(w); });
            },
            3000));
    }
    void frame() { ASSERT_TRUE(gtk_test::drawNow(*host)); }
    void hangAtA() {
        host->startVisit(FestiveBatHost::Kind::hang, &page->hangA);
        timers->advance(milliseconds(1300));
        host->queue_draw();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return host->batTouchArea().has_value(); }, 3000));
    }
    void pointerAt(double x, double y) {
        gtk_test::pointerTo(GTK_WIDGET(host->gobj()), static_cast<int>(x), static_cast<int>(y));
    }
    // Drops a fig and drags it to the bat's mouth with the real pointer; the bat eats it.
    void feedWithThePointer() {
        host->dropFig();
        timers->advance(milliseconds(800));
        host->queue_draw();
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return host->figTouchArea().has_value(); }, 3000));
        gtk_test::pump(60);
        const BatHostRect fig = *host->figTouchArea();
        const auto [bx, by] = *host->batCentre();
        pointerAt(fig.x + fig.w / 2, fig.y + fig.h / 2);
        gtk_test::button(true);
        pointerAt((fig.x + fig.w / 2 + bx) / 2, (fig.y + fig.h / 2 + by) / 2);
        pointerAt(bx + 5, by + 5);
        gtk_test::button(false);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return hearts == 1; }, 2000));
        timers->advance(milliseconds(750));  // eaten
    }
    void tapTheBat() {
        frame();
        ASSERT_TRUE(host->batTouchArea());
        const BatHostRect bat = *host->batTouchArea();
        pointerAt(bat.x + bat.w / 2, bat.y + bat.h / 2);
        gtk_test::button(true);
        gtk_test::button(false);
    }

    Festive festive = during("halloween");
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::filesystem::path folder;
    std::shared_ptr<PreferencesStore> prefs;
    std::unique_ptr<Gtk::Window> window;
    struct Page {
        Gtk::Overlay overlay;
        Gtk::Fixed fixed;
        Gtk::Label hangA{"hang"}, sleepB{"sleep"}, peek{"peek"};
    };
    std::unique_ptr<Page> page;
    std::unique_ptr<FestiveBatHost> host;
    int hearts = 0;
};

TEST_F(BatCompanionUi, FedDuringItsEventTheBatStaysAsCompanionUntilShooed) {
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "no XTEST";
    }
    festive.batFriend = false;
    makeHost();
    hangAtA();
    feedWithThePointer();
    EXPECT_TRUE(host->isCompanion());
    EXPECT_EQ(prefs->getInt(kBatCompanionKey), 2026);
    // The companion's stay has no end; it acts now and then instead and drops no more figs.
    EXPECT_TRUE(host->companionActPending());
    timers->advance(minutes(5));
    EXPECT_TRUE(host->visiting());
    EXPECT_FALSE(host->leaving());
    EXPECT_FALSE(host->figShown());
    EXPECT_TRUE(host->companionActPending());

    // A tap shoos it (an asleep bat shivers awake first): the companionship ends for the year
    // and nothing brings it back.
    timers->advance(milliseconds(1300));  // past the arrival of any move
    tapTheBat();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !host->isCompanion(); }, 2000));
    timers->advance(milliseconds(450));
    EXPECT_TRUE(host->leaving());
    EXPECT_FALSE(host->isCompanion());
    EXPECT_FALSE(prefs->containsKey(kBatCompanionKey));
    timers->advance(seconds(2));
    EXPECT_FALSE(host->visiting());
    EXPECT_FALSE(host->visitPending());
}

TEST_F(BatCompanionUi, FedOutsideItsEventTheBatIsNotTheCompanionAndLeavesLater) {
    if (!gtk_test::hasXTest()) {
        GTEST_SKIP() << "no XTEST";
    }
    festive = during(std::nullopt);
    festive.batFriend = false;
    makeHost();
    hangAtA();
    feedWithThePointer();
    EXPECT_FALSE(host->isCompanion());
    EXPECT_FALSE(prefs->containsKey(kBatCompanionKey));
    EXPECT_FALSE(host->companionActPending());
    timers->advance(seconds(10));  // the stay runs on from 0.4 of its 9 s, then the flight
    EXPECT_TRUE(host->leaving() || !host->visiting());
}

TEST_F(BatCompanionUi, TheStoredCompanionComesBackSoonOnlyToPerchesItCanHangOrSleepAt) {
    prefs->setInt(kBatCompanionKey, 2026);
    makeHost();
    onlyInSight({&page->peek});
    // Only the peek perch is in sight: no fly-by, it looks again every 4 s.
    timers->advance(seconds(2));
    EXPECT_FALSE(host->visiting());
    EXPECT_TRUE(host->visitPending());
    timers->advance(seconds(8));
    EXPECT_FALSE(host->visiting());

    page->sleepB.show();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return page->sleepB.get_mapped(); }, 3000));
    timers->advance(seconds(4));
    ASSERT_TRUE(host->visiting());
    EXPECT_EQ(host->visitKind(), FestiveBatHost::Kind::sleep);
    EXPECT_EQ(host->perchWidget(), &page->sleepB);
    timers->advance(milliseconds(1300));
    EXPECT_TRUE(host->companionActPending());

    // Last year's companion is no companion: the ordinary once-per-session visit applies.
    host.reset();
    prefs->setInt(kBatCompanionKey, 2025);
    makeHost();
    EXPECT_FALSE(host->isCompanion());
    timers->advance(seconds(2));
    EXPECT_FALSE(host->visiting());
}

TEST_F(BatCompanionUi, TheCompanionDozesWakesWithAStretchAndMovesButNeverToAPeekPerch) {
    prefs->setInt(kBatCompanionKey, 2026);
    makeHost();
    hangAtA();
    ASSERT_TRUE(host->isCompanion());

    // While the user types it only toggles asleep, in place.
    host->observeKey(GDK_KEY_x);
    host->doSomething();
    EXPECT_TRUE(host->asleep());
    host->doSomething();
    EXPECT_FALSE(host->asleep());
    EXPECT_TRUE(host->stretching());  // waking up, it stretches its wings
    EXPECT_EQ(host->perchWidget(), &page->hangA);
    timers->advance(seconds(6));
    EXPECT_FALSE(host->stretching());

    std::vector<Gtk::Widget*> perches;
    for (int i = 0; i < 60; ++i) {
        host->doSomething();
        if (perches.empty() || perches.back() != host->perchWidget()) {
            perches.push_back(host->perchWidget());
            timers->advance(milliseconds(1300));  // let the move's arrival end
            frame();
        }
        ASSERT_TRUE(host->companionActPending());
    }
    ASSERT_GE(perches.size(), 2u) << "the companion never moved";
    for (Gtk::Widget* p : perches) {
        EXPECT_NE(p, &page->peek);
    }
    // In the background it does nothing; back, it acts again.
    host->paused();
    EXPECT_FALSE(host->companionActPending());
    host->resumed();
    EXPECT_TRUE(host->companionActPending());
}

TEST_F(BatCompanionUi, TheCompanionFollowsAVanishedPerchAndLeavesWhenItsEventEnds) {
    prefs->setInt(kBatCompanionKey, 2026);
    makeHost();
    hangAtA();
    frame();
    const auto [ox, oy] = *host->batCentre();

    page->hangA.hide();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return host->perchWidget() == &page->sleepB; }, 3000));
    EXPECT_FALSE(host->leaving());
    // The move flies from where the bat was, not in from the window's edge.
    ASSERT_TRUE(gtk_test::drawNow(*host));
    const auto [nx, ny] = *host->batCentre();
    EXPECT_NEAR(nx, ox, 1);
    EXPECT_NEAR(ny, oy, 1);

    festive = during(std::nullopt);
    host->festiveChanged();
    EXPECT_FALSE(prefs->containsKey(kBatCompanionKey));
    EXPECT_FALSE(host->companionActPending());
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return host->leaving(); }, 2000));
}

TEST_F(BatCompanionUi, ThirtyMinutesInTheBackgroundStartANewSession) {
    festive = during("bat-day");  // the bat always comes on its day
    makeHost();
    onlyInSight({&page->hangA});
    ASSERT_TRUE(host->visitPending());
    for (int s = 0; s < 150 && !host->visiting(); ++s) {
        timers->advance(seconds(1));
    }
    ASSERT_TRUE(host->visiting());
    timers->advance(seconds(30));  // it hung for its stay and flew off
    ASSERT_FALSE(host->visiting());
    EXPECT_FALSE(host->visitPending());

    host->paused();
    timers->advance(minutes(30) - milliseconds(1));
    host->resumed();
    EXPECT_FALSE(host->visitPending());  // the same session: once was enough

    host->paused();
    timers->advance(minutes(30));
    host->resumed();
    EXPECT_TRUE(host->visitPending());
}

}  // namespace
}  // namespace kestrova::festive
