// What the X server receives of the map's light signals: a reader on a connection of its own
// takes the DAMAGE reports of the window while the backdrop's ambient signals run, and they must
// stay near what the map meant to draw (the pieces along the lit lines; a loaded machine's late
// frames draw a group that waited a little larger), not the bands between two signals lit at the
// two ends of the map (seven to ten times what it drew).
#include <gdk/gdkx.h>
#include <glibmm/main.h>
#include <gtkmm/settings.h>

#include <chrono>
#include <memory>

#include "constellation_graph_ui/map_fixture.h"
#include "features/constellation_graph/widgets/constellation_backdrop.h"
#include "support/widget_lookup.h"
#include "support/x_damage_reader.h"

namespace kestrova::constellation::testing {
namespace {

class SignalDamageTest : public MapUiTest {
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

TEST_F(SignalDamageTest, TheServerIsHandedThePiecesAlongTheLitLinesNotBandsOfTheMap) {
    ConstellationBackdropView view;
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(1000, 640);
    window_->add(view);
    window_->show_all();
    window_->present();
    view.setSnapshot(fiveHundredNotes());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view.opacityValue() >= 1; }, 3000));
    auto* canvas = gtk_test::findOfType<ConstellationCanvas>(view);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return canvas->clockRunning(); }, 3000));
    gtk_test::pump(300);

    // What the map meant to draw: the clip of each of its draws.
    double meant = 0;
    int draws = 0;
    auto drawing = canvas->signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>& cr) {
            cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr->cobj());
            if (list->status == CAIRO_STATUS_SUCCESS) {
                for (int i = 0; i < list->num_rectangles; ++i) {
                    meant += list->rectangles[i].width * list->rectangles[i].height;
                }
            }
            cairo_rectangle_list_destroy(list);
            ++draws;
            return false;
        },
        false);
    Display* app = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    x_damage::XDamageReader reader(gdk_x11_window_get_xid(window_->get_window()->gobj()),
                                   gdk_display_get_name(gdk_display_get_default()));
    ASSERT_TRUE(reader.ok()) << reader.error();
    reader.settle(app);
    reader.take();
    meant = 0;
    draws = 0;
    // Ambient bursts light lines all over the map: a few seconds of its clock hold several.
    std::vector<x_damage::DamagedRect> received;
    gtk_test::pumpUntil(
        [&] {
            reader.settle(app);
            for (const auto& r : reader.take()) {
                received.push_back(r);
            }
            return draws >= 240;
        },
        20000);
    drawing.disconnect();
    const x_damage::DamageFigures drawn = x_damage::figuresOf(received);
    ASSERT_GT(draws, 30) << "the map's clock drew too little to tell";
    ASSERT_GT(meant, 0);
    EXPECT_LT(drawn.pixels, 3 * meant)
        << "the server received " << drawn.pixels << " px in " << drawn.frames
        << " frames (largest " << drawn.largestFrame << ") for " << meant << " px the map drew in "
        << draws << " draws";
    window_->remove();
}

}  // namespace
}  // namespace kestrova::constellation::testing
