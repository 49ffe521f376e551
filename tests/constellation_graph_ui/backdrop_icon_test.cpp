#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>

#include <cstdlib>
#include <filesystem>

#include "constellation_graph_ui/map_fixture.h"
#include "core/prefs/preferences_provider.h"
#include "features/constellation_graph/providers/constellation_providers.h"
#include "features/constellation_graph/widgets/constellation_backdrop.h"
#include "features/constellation_graph/widgets/star_map_icon.h"

namespace kestrova::constellation::testing {
namespace {

void switchesOn() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/kestrova-backdrop-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    auto prefs = openPreferencesStore();
    prefs->setBool(StarMapSwitchesNotifier::kShowStarMapKey, true);
    prefs->setBool(StarMapSwitchesNotifier::kShowHomeStarMapKey, true);
}

TEST_F(MapUiTest, BackdropIsAbsentInALightThemeAndFadesInOverNotesInADarkOne) {
    switchesOn();
    ProviderContainer container;
    ASSERT_TRUE(container.read(starMapSwitchesProvider).showStarMap);
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    ConstellationBackdrop backdrop(container);
    EXPECT_EQ(backdrop.view(), nullptr);

    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    ConstellationBackdropView view;
    view.setSnapshot(std::make_shared<notes::GraphSnapshot>());
    EXPECT_FALSE(view.mapShown());
    EXPECT_DOUBLE_EQ(view.opacityValue(), 0);
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(800, 500);
    window_->add(view);
    window_->show_all();
    view.setSnapshot(fiveHundredNotes());
    EXPECT_TRUE(view.mapShown());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view.opacityValue() >= 1; }, 3000));
    screenshot("backdrop-dark");
    window_->remove();
}

// Titles are the user's text: "<b>&" is laid out as those four characters, not as markup.
TEST_F(MapUiTest, TitlesAreLaidOutAsPlainText) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 10, 10);
    auto cr = Cairo::Context::create(surface);
    StarSprites sprites(8);
    for (const std::string title : {"<b>&", "a <i>b</i> &amp; c", "<span foreground='red'>x"}) {
        auto layout = sprites.label(cr, title, title, LabelStyle{});
        EXPECT_EQ(layout->get_text(), title);
        EXPECT_EQ(layout->get_attributes().get_iter().get_attrs().size(), 1u) << title;
    }
}

// A label keeps its pixel layout whatever the map's zoom on the context it is made on: letters
// and spaces stay where they belong when the map is zoomed out.
TEST_F(MapUiTest, LabelsAreShapedForPixelsAtAnyZoom) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 10, 10);
    const auto extents = [&](double zoom, const std::string& key) {
        auto cr = Cairo::Context::create(surface);
        cr->translate(3, 7);
        cr->scale(zoom, zoom);
        StarSprites sprites(8);
        auto layout = sprites.label(cr, key, "Project reading 41", LabelStyle{});
        std::vector<int> lefts;
        auto iter = layout->get_iter();
        do {
            lefts.push_back(iter.get_char_extents().get_x());
        } while (iter.next_char());
        return lefts;
    };
    const auto plain = extents(1.0, "a");
    for (const double zoom : {0.05, 0.3, 2.5}) {
        EXPECT_EQ(extents(zoom, "z" + std::to_string(zoom)), plain) << zoom;
    }
}

TEST_F(MapUiTest, LauncherIconIsTheSamePictureAtTwentyAndForty) {
    auto paint = [](int size) {
        auto s = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
        paintStarMapIcon(Cairo::Context::create(s), size, 0xFFFFFFFF);
        return s;
    };
    auto small = paint(20);
    auto large = paint(40);
    // Scale the large one down and compare coverage pixel by pixel.
    auto down = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 20, 20);
    auto cr = Cairo::Context::create(down);
    cr->scale(0.5, 0.5);
    cr->set_source(large, 0, 0);
    cr->paint();
    down->flush();
    small->flush();
    long diff = 0;
    long ink = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const int a = small->get_data()[y * small->get_stride() + x * 4 + 3];
            const int b = down->get_data()[y * down->get_stride() + x * 4 + 3];
            diff += std::abs(a - b);
            ink += a;
        }
    }
    EXPECT_GT(ink, 0);
    EXPECT_LT(static_cast<double>(diff) / static_cast<double>(ink), 0.25);
    // The brightest pixel sits on the big sparkle at (19, 17) of 32.
    const int sx = static_cast<int>(19.0 / 32 * 40);
    const int sy = static_cast<int>(17.0 / 32 * 40);
    EXPECT_EQ(large->get_data()[sy * large->get_stride() + sx * 4 + 3], 255);
}

TEST_F(MapUiTest, ALauncherIconTakesTheTextColourAroundItAndSitsInTheMiddleOfItsRoom) {
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(60, 40);
    Gtk::Button button;
    auto css = Gtk::CssProvider::create();
    css->load_from_data("button, button * { color: #ff0000; }");
    StarMapIcon icon(20);
    icon.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    icon.followTextColour();
    button.add(icon);
    window_->add(button);
    window_->show_all();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return icon.get_allocated_width() > 20; }, 3000))
        << "the button gives the icon more room than it asks for";
    EXPECT_EQ(icon.colour(), std::optional<design::Argb>(0xFFFF0000));

    // The picture is centred in that room: its ink balances around the middle.
    auto shot = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, icon.get_allocated_width(),
                                            icon.get_allocated_height());
    gtk_widget_draw(GTK_WIDGET(icon.gobj()), Cairo::Context::create(shot)->cobj());
    shot->flush();
    double inkX = 0;
    double ink = 0;
    for (int y = 0; y < shot->get_height(); ++y) {
        for (int x = 0; x < shot->get_width(); ++x) {
            const int a = shot->get_data()[y * shot->get_stride() + x * 4 + 3];
            inkX += a * (x + 0.5);
            ink += a;
        }
    }
    ASSERT_GT(ink, 0);
    // The icon's ink balances near the middle of its own square, so a centred icon's ink does
    // of the room (drawn from the left edge it sat 10 px or more to the left).
    EXPECT_NEAR(inkX / ink, shot->get_width() / 2.0, 1.5);
    window_->remove();
}

}  // namespace
}  // namespace kestrova::constellation::testing
