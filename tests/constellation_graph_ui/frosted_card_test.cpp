// The selection card's frosted back: the view behind it shows through blurred, so a hard edge
// under the card turns into a soft ramp.
#include <gtkmm/drawingarea.h>

#include <array>
#include <cmath>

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

// The header's kind icon and the age fact's clock take the note's age colour (the clock at
// 85 %), not the grey of the other facts, for a fresh note and an old one alike.
TEST_F(MapUiTest, TheCardsKindIconAndClockWearTheNotesAgeColour) {
    const DateTime now = DateTime::now();
    for (const int days : {0, 400}) {
        notes::GraphNode node;
        node.id = 1;
        node.title = "Aged";
        node.updatedAt =
            DateTime::fromMicros(now.epochMicros - std::int64_t{days} * 86'400'000'000LL);
        SelectionCardInputs in;
        in.node = &node;
        in.titleOf = [](std::int64_t) { return std::string("Note"); };
        in.iconOf = [](std::int64_t) { return StarIcon::circle; };
        in.onOpen = [] {};
        window_ = std::make_unique<Gtk::Window>();
        SelectionCard card(std::move(in));
        window_->add(card);
        window_->show_all();
        const Argb age = spectralAgeColor(node.updatedAt, now);
        const auto channels = [](Gtk::Image* image) {
            const Gdk::RGBA c = image->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
            return std::array<int, 4>{static_cast<int>(std::lround(c.get_red() * 255)),
                                      static_cast<int>(std::lround(c.get_green() * 255)),
                                      static_cast<int>(std::lround(c.get_blue() * 255)),
                                      static_cast<int>(std::lround(c.get_alpha() * 100))};
        };
        const std::array<int, 4> want{static_cast<int>((age >> 16) & 0xFF),
                                      static_cast<int>((age >> 8) & 0xFF),
                                      static_cast<int>(age & 0xFF), 100};
        ASSERT_NE(card.headerIcon(), nullptr);
        ASSERT_NE(card.ageIcon(), nullptr);
        EXPECT_EQ(channels(card.headerIcon()), want) << days << " days";
        EXPECT_EQ(channels(card.ageIcon()), (std::array<int, 4>{want[0], want[1], want[2], 85}))
            << days << " days";
        EXPECT_NE(want, (std::array<int, 4>{0x9E, 0x9E, 0xA7, 100}));
        window_->remove();
        window_.reset();
    }
}

}  // namespace
}  // namespace kestrova::constellation::testing
