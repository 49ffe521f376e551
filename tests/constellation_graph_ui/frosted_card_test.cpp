// The selection card's frosted back: the view behind it shows through blurred, so a hard edge
// under the card turns into a soft ramp.
#include <gtkmm/drawingarea.h>

#include "constellation_graph_ui/map_fixture.h"
#include "features/constellation_graph/widgets/map_chrome.h"

namespace kestrova::constellation::testing {
namespace {

// Green channel of the window's picture at a point.
int greenAt(Gtk::Window& window, int x, int y) {
    auto shot = design::gallery::drawWindow(window);
    return static_cast<int>((design::gallery::pixelAt(shot, x, y) >> 8) & 0xFF);
}

TEST_F(MapUiTest, TheSelectionCardsBackBlursTheViewBehindIt) {
    // Behind the card: white on the left half, black on the right, a hard edge at x = 200.
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(400, 200);
    window_->move(0, 0);
    Gtk::Overlay layers;
    Gtk::DrawingArea sky;
    sky.signal_draw().connect([&sky](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->set_source_rgb(0, 0, 0);
        cr->paint();
        cr->set_source_rgb(1, 1, 1);
        cr->rectangle(0, 0, sky.get_allocated_width() / 2.0, sky.get_allocated_height());
        cr->fill();
        return true;
    });
    layers.add(sky);
    notes::GraphNode node;
    node.id = 1;
    node.title = "Behind glass";
    SelectionCardInputs in;
    in.node = &node;
    in.titleOf = [](std::int64_t) { return std::string("Note"); };
    in.iconOf = [](std::int64_t) { return StarIcon::circle; };
    in.onOpen = [] {};
    SelectionCard card(std::move(in));
    card.set_size_request(360, 150);
    card.set_halign(Gtk::ALIGN_CENTER);
    card.set_valign(Gtk::ALIGN_CENTER);
    layers.add_overlay(card);
    window_->add(layers);
    window_->show_all();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return card.get_allocated_width() >= 360; }, 3000));
    gtk_test::pump(30);

    // Inside the card, on the card's lowest row of padding, 12 px either side of the edge.
    int cx = 0;
    int cy = 0;
    card.translate_coordinates(*window_, 0, card.get_allocated_height() - 5, cx, cy);
    const int plainWhite = greenAt(*window_, 188, cy);
    const int plainBlack = greenAt(*window_, 212, cy);
    card.setBackdrop(&sky);
    card.queue_draw();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return card.frostedDraws() > 0; }, 5000));
    const int frostedWhite = greenAt(*window_, 188, cy);
    const int frostedBlack = greenAt(*window_, 212, cy);
    EXPECT_GT(card.frostedDraws(), 0);
    // Without the blur the glass alone dims both sides evenly and the edge stays sharp.
    EXPECT_GT(plainWhite - plainBlack, 40);
    EXPECT_GT(frostedBlack, plainBlack + 10) << "the white side bleeds into the black";
    EXPECT_LT(frostedWhite, plainWhite - 10) << "and the black into the white";
    window_->remove();
}

}  // namespace
}  // namespace kestrova::constellation::testing
