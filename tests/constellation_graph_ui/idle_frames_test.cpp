// An idle map draws no frames: the clock rests while nothing it drives moves, and wakes on a
// change. Frames are counted on the window's frame clock over a run of main-loop iterations.
#include <glibmm/main.h>
#include <gtkmm/settings.h>

#include <cmath>

#include "constellation_graph_ui/map_fixture.h"
#include "features/constellation_graph/widgets/constellation_backdrop.h"
#include "features/constellation_graph/widgets/map_painters.h"
#include "support/widget_lookup.h"

namespace kestrova::constellation::testing {
namespace {

// The gallery's harness switches animations off; the clock runs only with them on.
class IdleMapTest : public MapUiTest {
  protected:
    void SetUp() override {
        MapUiTest::SetUp();
        if (!IsSkipped()) {
            Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
        }
    }
    void TearDown() override {
        MapUiTest::TearDown();
        if (auto settings = Gtk::Settings::get_default()) {
            settings->property_gtk_enable_animations() = false;
        }
    }
};

SnapshotPtr notesWithoutLinks(int count) {
    auto s = std::make_shared<notes::GraphSnapshot>(*fiveHundredNotes());
    s->edges.clear();
    for (auto& n : s->nodes) {
        n.linkCount = 0;
        n.backlinkCount = 0;
    }
    s->nodes.resize(count);
    s->indexById.clear();
    for (std::size_t i = 0; i < s->nodes.size(); ++i) {
        s->indexById[s->nodes[i].id] = i;
    }
    return s;
}

// Frames the window's clock paints over `iterations` turns of the main loop, each turn leaving
// the clock room for a frame.
int framesOver(Gtk::Window& window, int iterations) {
    int frames = 0;
    GdkFrameClock* clock = gdk_window_get_frame_clock(window.get_window()->gobj());
    const gulong id =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* n) { ++*n; }), &frames);
    for (int i = 0; i < iterations; ++i) {
        while (Glib::MainContext::get_default()->iteration(false)) {
        }
        g_usleep(4000);
    }
    g_signal_handler_disconnect(clock, id);
    return frames;
}

// Until a run of turns passes without a frame (the map has settled); false if it never does. The
// quiet run outlasts every delay before a motion starts (the page's controls enter 260 ms after
// the map), so a pause before the entrance is not taken for rest.
bool settles(Gtk::Window& window, int bound = 1500) {
    for (int i = 0; i < bound; i += 100) {
        if (framesOver(window, 100) == 0) {
            return true;
        }
    }
    return false;
}

TEST_F(IdleMapTest, AnIdleBackdropDrawsNoFrames) {
    ConstellationBackdropView view;
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(800, 500);
    window_->add(view);
    window_->show_all();
    window_->present();
    view.setSnapshot(notesWithoutLinks(120));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view.opacityValue() >= 1; }, 3000));
    auto* canvas = gtk_test::findOfType<ConstellationCanvas>(view);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return canvas->clockRunning(); }, 3000));
    EXPECT_TRUE(settles(*window_));
    EXPECT_EQ(framesOver(*window_, 100), 0);
    window_->remove();
}

TEST_F(IdleMapTest, AnIdlePageDrawsNoFramesAndAChangeWakesIt) {
    ConstellationMapInputs in;
    in.snapshot = notesWithoutLinks(120);
    auto& map = show(900, 600, std::move(in));
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return map.canvas().clockRunning(); }, 3000));
    ASSERT_TRUE(settles(*window_));
    EXPECT_EQ(framesOver(*window_, 100), 0);

    clickAt(starOnScreen(3));
    ASSERT_EQ(map.model().selectedId(), std::optional<std::int64_t>(3));
    EXPECT_TRUE(settles(*window_));
    EXPECT_EQ(framesOver(*window_, 100), 0);
}

// When the clock may rest: through an ambient burst, after it, and with a held signal.
TEST_F(IdleMapTest, TheClockRestsOnlyWhileNothingItDrivesMoves) {
    auto& map = show(900, 600);
    auto& model = map.model();
    ASSERT_FALSE(model.ambientSignals().empty());
    model.select(std::nullopt, 0);
    struct Case {
        double clock;
        double until;  // equal to `clock` while something moves
    };
    // A burst starts every 7 s; its lines are gone 5 s in.
    for (const Case c : {Case{70.5, 70.5}, Case{74.9, 74.9}, Case{75.5, 77}, Case{3597.5, 3598}}) {
        model.setClock(c.clock);
        EXPECT_DOUBLE_EQ(signalsStillUntil(model), c.until) << c.clock;
    }
    // A held signal keeps the clock running while its light travels and fades, then stays lit
    // as it is: the clock rests with the ambient bursts.
    model.setClock(75.5);
    model.select(1, 75.5);
    ASSERT_FALSE(model.signalHops().empty());
    EXPECT_DOUBLE_EQ(signalsStillUntil(model), 75.5);
    model.setClock(75.5 + 63);
    EXPECT_DOUBLE_EQ(signalsStillUntil(model), 140);
}

}  // namespace
}  // namespace kestrova::constellation::testing
