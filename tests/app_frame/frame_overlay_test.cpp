#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <functional>

#include "app/frame/ui/app_frame.h"
#include "app/frame/ui/copy_feedback.h"
#include "app/frame/ui/custom_snackbar.h"
#include "design/motion/motion_clock.h"
#include "offscreen.h"

namespace kestrova::app {
namespace {

using namespace std::chrono_literals;
using testing::pump;
using testing::pumpUntil;

class FrameOverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        window = std::make_unique<Gtk::OffscreenWindow>();
        pagePtr_ = std::make_unique<Gtk::Label>("Page");
        frame_ = std::make_unique<AppFrame>();
        frame_->setPage(pagePtr_.get());
        window->set_default_size(800, 500);
        window->set_size_request(800, 500);
        window->add(*frame_);
        window->show_all();
        // Warm up fonts and the first layout, so sanitizer builds do not eat the cards' time.
        SnackbarOptions warm;
        warm.duration = 200ms;
        showCustomSnackbar(page(), "Warm-up", warm);
        ASSERT_TRUE(pumpUntil([&] { return cards().empty(); }, 20000));
    }
    void TearDown() override {
        if (window) {
            window->remove();
        }
        frame_.reset();
        window.reset();
    }
    std::vector<CustomSnackbar*> cards() {
        std::vector<CustomSnackbar*> out;
        for (auto* child : frame_->overlay().get_children()) {
            if (auto* card = dynamic_cast<CustomSnackbar*>(child)) {
                out.push_back(card);
            }
        }
        return out;
    }

    std::unique_ptr<Gtk::OffscreenWindow> window;
    std::unique_ptr<Gtk::Label> pagePtr_;
    std::unique_ptr<AppFrame> frame_;
    Gtk::Label& page() { return *pagePtr_; }
};

TEST_F(FrameOverlayTest, SnackbarsStackAndEachLeavesAfterItsOwnDuration) {
    // Cards do not queue or replace each other: both show at once and each ends on its own
    // timer (gap widened from the usual 100 ms so a slow sanitizer run still sees the order).
    SnackbarOptions first;
    first.duration = 2000ms;
    showCustomSnackbar(page(), "Saved", first);
    SnackbarOptions second;
    second.duration = 6000ms;
    second.isError = true;
    showCustomSnackbar(page(), "Could not save", second);
    auto shown = cards();
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[1]->message(), "Could not save");  // newest uppermost
    // Both sit at the same place (each at its own point of its slide).
    const auto a = shown[0]->placement(800, 500);
    const auto b = shown[1]->placement(800, 500);
    EXPECT_NEAR(a.get_x() + a.get_width() / 2.0, b.get_x() + b.get_width() / 2.0, 1.0);

    ASSERT_TRUE(pumpUntil([&] { return cards().size() < 2; }, 10000));
    ASSERT_EQ(cards().size(), 1U);
    EXPECT_EQ(cards()[0]->message(), "Could not save");  // the first left first
    ASSERT_TRUE(pumpUntil([&] { return cards().empty(); }, 15000));
}

TEST_F(FrameOverlayTest, ACardShownInALongTurnStaysItsWholeDurationFromItsFirstFrame) {
    // The turn that shows a card goes on for a while (an archive closing its tab and rebuilding
    // the list): the card's duration counts from when it is first drawn, by the frame clock.
    SnackbarOptions archived;
    archived.duration = 1500ms;
    archived.actionLabel = "Undo";
    showCustomSnackbar(page(), "Note archived", archived);
    ASSERT_EQ(cards().size(), 1U);
    g_usleep(1'000'000);  // the rest of that long turn
    // Frame times, seen from the frame's own ticks: the card's first frame (where it starts to
    // fade in: the next frame can be long after it in a slow build), and when it is gone.
    struct Seen {
        std::function<std::vector<CustomSnackbar*>()> cards;
        gint64 shown = 0;
        gint64 gone = 0;
    } seen{[this] { return cards(); }};
    const guint tick = gtk_widget_add_tick_callback(
        GTK_WIDGET(frame_->gobj()),
        [](GtkWidget*, GdkFrameClock* clock, gpointer data) -> gboolean {
            auto& s = *static_cast<Seen*>(data);
            const gint64 now = gdk_frame_clock_get_frame_time(clock);
            const auto shown = s.cards();
            if (!shown.empty() && s.shown == 0) {
                s.shown = now;
            }
            if (shown.empty() && s.gone == 0) {
                s.gone = now;
            }
            return G_SOURCE_CONTINUE;
        },
        &seen, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return seen.gone != 0; }, 20000));
    gtk_widget_remove_tick_callback(GTK_WIDGET(frame_->gobj()), tick);
    ASSERT_NE(seen.shown, 0);
    // Shown until its whole duration has passed (a few frames of slack).
    EXPECT_GE(seen.gone - seen.shown, 1500'000 - 100'000)
        << "shown for " << (seen.gone - seen.shown) / 1000 << " ms";
}

TEST_F(FrameOverlayTest, ACardsTimeRunsFromTheEndOfTheFrameThatFirstPaintedIt) {
    // The frame the card comes in is a long one (a pin re-sorting the list draws for a while):
    // its time on screen starts once that frame is painted, not at the frame's start.
    gint64 pageDrawnAt = 0;
    bool slow = true;
    page().signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
            if (slow) {
                slow = false;
                g_usleep(700'000);  // the long paint, a deliberate hold
                pageDrawnAt = design::motionNowUs();
            }
            return false;
        },
        false);
    SnackbarOptions pinned;
    pinned.duration = 4000ms;
    pinned.actionLabel = "Undo";
    showCustomSnackbar(page(), "3 notes pinned", pinned);
    page().queue_draw();
    ASSERT_EQ(cards().size(), 1U);
    CustomSnackbar* card = cards()[0];
    ASSERT_TRUE(pumpUntil([&] { return card->shownAtUs() != 0; }, 10000));
    ASSERT_NE(pageDrawnAt, 0);
    EXPECT_GE(card->shownAtUs(), pageDrawnAt)
        << "counted from " << (pageDrawnAt - card->shownAtUs()) / 1000
        << " ms before the frame was painted";
    EXPECT_EQ(card->endsAtUs() - card->shownAtUs(), 4'000'000);
}

TEST_F(FrameOverlayTest, ActionWaitsForItsCallbackAndDismissIsIdempotent) {
    std::function<void()> finish;
    SnackbarOptions o;
    o.duration = 60s;
    o.actionLabel = "Undo";
    o.onActionPressed = [&](std::function<void()> done) { finish = std::move(done); };
    showCustomSnackbar(page(), "Note archived", o);
    auto* card = cards().at(0);
    ASSERT_NE(card->actionButton(), nullptr);
    card->actionButton()->clicked();
    pump(20);
    EXPECT_EQ(cards().size(), 1U);  // still waiting for the callback
    finish();
    EXPECT_TRUE(cards().empty());
    pump(20);

    SnackbarOptions swiped;
    swiped.duration = 100ms;
    showCustomSnackbar(page(), "Swiped", swiped);
    card = cards().at(0);
    card->dismiss();
    card = nullptr;
    EXPECT_TRUE(cards().empty());
    pump(300);  // the freed card's removal timer must not fire
}

TEST_F(FrameOverlayTest, CardPlacementFollowsTheWindow) {
    // The slide moves only when the test moves it, however late the frames come.
    design::ManualMotionClock clock;
    SnackbarOptions below;
    below.duration = 10s;
    below.belowTopAppBar = true;
    showCustomSnackbar(page(), "Below the bar", below);
    SnackbarOptions full;
    full.duration = 10s;
    full.fullWidth = true;
    showCustomSnackbar(page(), "Across", full);
    ASSERT_TRUE(gtk_test::drawNow(*window));  // the first frame starts the slide
    clock.advanceMs(600);
    ASSERT_TRUE(gtk_test::drawNow(*window));  // slid in
    auto shown = cards();
    ASSERT_EQ(shown.size(), 2U);
    const auto a = shown[0]->placement(300, 500);
    const int width = a.get_width() - 2 * CustomSnackbar::kPad;
    EXPECT_GE(width, 150);
    EXPECT_LE(width, 270);
    EXPECT_EQ(a.get_y() + CustomSnackbar::kPad, 66);
    const auto b = shown[1]->placement(1000, 500);
    EXPECT_EQ(b.get_width() - 2 * CustomSnackbar::kPad, 1000);
    EXPECT_EQ(b.get_y() + CustomSnackbar::kPad, 14);
    for (auto* card : shown) {
        card->dismiss();
    }
}

TEST_F(FrameOverlayTest, SnackbarScreenshot) {
    SnackbarOptions saved;
    saved.duration = 10s;
    saved.tappableText = "Open";
    saved.onTappableTextPressed = [](std::function<void()> done) { done(); };
    showCustomSnackbar(page(), "Note saved to Inbox", saved);
    pump(700);
    const auto path = testing::savePng(*window, "snackbar");
    ASSERT_FALSE(path.empty());
    EXPECT_GT(std::filesystem::file_size(path), 1000U);
    for (auto* card : cards()) {
        card->dismiss();
    }
}

TEST_F(FrameOverlayTest, OneCopiedChipPerWindow) {
    Gtk::Button copy("Copy");
    frame_->setPage(&copy);
    copy.show();
    pump(50);
    showCopyFeedback(copy, "Email address copied");
    auto* first = frame_->overlay().activeChip();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(frame_->overlay().floatingCount(), 1U);
    showCopyFeedback(copy, "Image copied");
    auto* second = frame_->overlay().activeChip();
    EXPECT_NE(second, first);
    EXPECT_EQ(frame_->overlay().floatingCount(), 1U);  // the first went at once
    pump(300);
    const auto path = testing::savePng(*window, "copied_chip");
    EXPECT_FALSE(path.empty());
    ASSERT_TRUE(pumpUntil([&] { return frame_->overlay().activeChip() == nullptr; }, 4000));
    EXPECT_EQ(frame_->overlay().floatingCount(), 0U);

    // A source that leaves the screen takes its chip with it at the next frame.
    showCopyFeedback(copy, "Report copied");
    ASSERT_NE(frame_->overlay().activeChip(), nullptr);
    copy.hide();
    EXPECT_TRUE(pumpUntil([&] { return frame_->overlay().activeChip() == nullptr; }, 3000));
    frame_->setPage(&page());
}

TEST_F(FrameOverlayTest, ChipIsNotShownForASourceOffScreen) {
    Gtk::Button hidden("Hidden");
    showCopyFeedback(hidden, "Copied");
    EXPECT_EQ(frame_->overlay().activeChip(), nullptr);
}

TEST_F(FrameOverlayTest, LayersOverAnEmptyPageWithTheCoverOnTop) {
    frame_->setPage(nullptr);
    Gtk::Label glow("glow"), bats("bats"), banner("banner"), cover("cover"), perf("perf");
    frame_->setLayer(FrameLayer::privacyCover, &cover);
    frame_->setLayer(FrameLayer::firstSyncBanner, &banner);
    frame_->setLayer(FrameLayer::festiveBats, &bats);
    frame_->setLayer(FrameLayer::syncGlow, &glow);
    frame_->setLayer(FrameLayer::performance, &perf);
    pump(50);
    auto order = frame_->get_children();
    // The main child first, then the layers bottom to top; performance is off.
    ASSERT_EQ(order.size(), 5U);
    EXPECT_EQ(order[1], &glow);
    EXPECT_EQ(order[2], &bats);
    EXPECT_EQ(order[3], &banner);
    EXPECT_EQ(order[4], &cover);
    EXPECT_EQ(glow.get_allocated_width(), kSyncGlowWidth);
    EXPECT_EQ(glow.get_allocated_height(), kSyncGlowHeight);
    int x = 0, y = 0;
    glow.translate_coordinates(*frame_, 0, 0, x, y);
    EXPECT_EQ(x, 800 - kSyncGlowWidth);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(cover.get_allocated_width(), 800);
    EXPECT_EQ(cover.get_allocated_height(), 500);
    frame_->setPerformanceEnabled(true);
    order = frame_->get_children();
    ASSERT_EQ(order.size(), 6U);
    EXPECT_EQ(order[4], &perf);
    EXPECT_EQ(order[5], &cover);
    for (auto layer : {FrameLayer::privacyCover, FrameLayer::firstSyncBanner,
                       FrameLayer::festiveBats, FrameLayer::syncGlow, FrameLayer::performance}) {
        frame_->setLayer(layer, nullptr);
    }
}

// A view that lays a page of its own over the window adds it to the frame after the layers: it
// goes under them all the same, so a finder's sheet opened over the page is drawn over it.
TEST_F(FrameOverlayTest, APageAddedOverTheFrameGoesUnderItsLayers) {
    const auto painted = [](Gtk::Widget& widget, double red, double blue) {
        widget.set_app_paintable(true);
        widget.signal_draw().connect([red, blue](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->set_source_rgb(red, 0, blue);
            cr->paint();
            return true;
        });
    };
    Gtk::EventBox finders;  // a window of its own, as the finders' layer has
    painted(finders, 1, 0);
    frame_->setLayer(FrameLayer::finders, &finders);
    Gtk::EventBox later;
    painted(later, 0, 1);
    frame_->add_overlay(later);
    later.show();
    const auto centre = [&] {
        auto shot = window->get_pixbuf();
        if (!shot) {
            return std::string("none");
        }
        const guint8* p =
            shot->get_pixels() + 250 * shot->get_rowstride() + 400 * shot->get_n_channels();
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    EXPECT_TRUE(pumpUntil([&] { return centre() == "255,0,0"; }, 3000)) << centre();
    const auto order = frame_->get_children();
    ASSERT_EQ(order.size(), 3U);
    EXPECT_EQ(order[1], &later);
    EXPECT_EQ(order[2], &finders);
    frame_->Gtk::Container::remove(later);
    frame_->setLayer(FrameLayer::finders, nullptr);
}

TEST_F(FrameOverlayTest, DesktopTextScaleIsClamped) {
    auto settings = Gtk::Settings::get_default();
    const int before = settings->property_gtk_xft_dpi();
    struct Case {
        double desktop;
        double shown;
    };
    for (const Case c : {Case{3.0, 2.0}, Case{0.5, 0.85}, Case{1.5, 1.5}}) {
        settings->property_gtk_xft_dpi() = xftDpiForTextScale(c.desktop);
        EXPECT_DOUBLE_EQ(*frame_->textScale().platformScale(), c.desktop);
        EXPECT_DOUBLE_EQ(frame_->mediaInfo().textScale, c.shown);
        EXPECT_NEAR(*textScaleFromXftDpi(settings->property_gtk_xft_dpi()), c.shown, 1e-5);
    }
    EXPECT_TRUE(frame_->mediaInfo().alwaysUse24HourFormat);
    settings->property_gtk_xft_dpi() = before;
}

}  // namespace
}  // namespace kestrova::app
