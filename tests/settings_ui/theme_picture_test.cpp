// The theme's picture behind the settings: once the app hands the stored picture over, the
// settings' page stack and an AppGradientBackground both show it at its opacity; a picture that
// does not decode, or none, leaves the plain backdrop.
#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "design/widgets/surfaces.h"
#include "design/widgets/theme_picture.h"
#include "design/widgets/theme_runtime.h"
#include "features/settings_screen/ui/shell/settings_navigator.h"
#include "support/gtk_pump.h"
#include "support/temp_dir.h"

namespace kestrova::settings {
namespace {

std::vector<std::uint8_t> redPng() {
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 80, 60);
    pixbuf->fill(0xFF0000FF);
    gchar* buffer = nullptr;
    gsize size = 0;
    pixbuf->save_to_buffer(buffer, size, "png");
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    g_free(buffer);
    return bytes;
}

// The colour drawn at the middle of `widget`, as 0xRRGGBB.
std::uint32_t middlePixel(Gtk::Widget& widget) {
    const int w = widget.get_allocated_width();
    const int h = widget.get_allocated_height();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(widget.gobj(), cr->cobj());
    surface->flush();
    const auto* row = surface->get_data() + (h / 2) * surface->get_stride();
    return reinterpret_cast<const std::uint32_t*>(row)[w / 2] & 0xFFFFFF;
}

int red(std::uint32_t c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
int green(std::uint32_t c) {
    return static_cast<int>((c >> 8) & 0xFF);
}

class ThemePictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gtk_test::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
    void TearDown() override { design::ThemePicture::instance().set(std::nullopt, 0.3, file()); }
    std::filesystem::path file() const { return dir.path() / "theme-picture"; }
    kestrova::testing::TempDir dir;
};

TEST_F(ThemePictureTest, SettingsAndTheBackgroundShowThePictureAtItsOpacity) {
    Gtk::Window window;
    window.set_default_size(400, 300);
    Gtk::Box box(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* page = Gtk::make_managed<Gtk::Label>("General");
    auto* navigator = Gtk::make_managed<SettingsNavigator>(*page);
    design::AppGradientBackground background(design::AppThemeMode::softWhite);
    background.set_size_request(200, 300);
    navigator->set_size_request(200, 300);
    box.pack_start(*navigator, true, true);
    box.pack_start(background, true, true);
    window.add(box);
    window.show_all();
    gtk_test::pump(100);
    const std::uint32_t plain = middlePixel(*navigator);  // no picture: the window's backdrop
    EXPECT_LT(red(plain), 200);

    design::ThemePicture::instance().set(redPng(), 1.0, file());
    gtk_test::pump(100);
    for (Gtk::Widget* w :
         {static_cast<Gtk::Widget*>(navigator), static_cast<Gtk::Widget*>(&background)}) {
        const std::uint32_t c = middlePixel(*w);
        EXPECT_GT(red(c), 230) << std::hex << c;
        EXPECT_LT(green(c), 30) << std::hex << c;
    }
    // Half opacity: the backdrop shows through.
    design::ThemePicture::instance().set(redPng(), 0.5, file());
    gtk_test::pump(100);
    const std::uint32_t half = middlePixel(*navigator);
    EXPECT_GT(green(half), 90) << std::hex << half;
    EXPECT_LT(green(half), 170) << std::hex << half;

    // Bytes that are no picture: the plain backdrop again.
    design::ThemePicture::instance().set(std::vector<std::uint8_t>{1, 2, 3}, 1.0, file());
    gtk_test::pump(100);
    EXPECT_EQ(middlePixel(*navigator), plain);
    EXPECT_FALSE(design::ThemePicture::instance().picture());
    window.remove();
}

}  // namespace
}  // namespace kestrova::settings
