// The application started as runner starts it: the splash is its first frame, and on a fresh
// profile start-up then replaces it with the router's home route.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include "support/test_paths.h"

#include <filesystem>
#include <memory>

#include "ui/harness/ui_harness.h"

namespace kestrova::testing {
namespace {

namespace fs = std::filesystem;

struct PixbufUnref {
    void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};
using Image = std::unique_ptr<GdkPixbuf, PixbufUnref>;

Image load(const fs::path& png) {
    return Image(gdk_pixbuf_new_from_file(png.c_str(), nullptr));
}

unsigned rgbAt(GdkPixbuf* image, int x, int y) {
    const guchar* p = gdk_pixbuf_get_pixels(image) + y * gdk_pixbuf_get_rowstride(image) +
                      x * gdk_pixbuf_get_n_channels(image);
    return (p[0] << 16) | (p[1] << 8) | p[2];
}

// Dark pixels beside the centre, left and right of the 64-pixel box the splash mark takes: the
// home page's name runs wider than the mark.
// Dark pixels in a rectangle (text, marks).
int darkIn(GdkPixbuf* image, int x0, int y0, int x1, int y1) {
    int dark = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const unsigned p = rgbAt(image, x, y);
            dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128;
        }
    }
    return dark;
}

int darkBesideTheMark(GdkPixbuf* image) {
    int dark = 0;
    for (int y = 330; y < 362; ++y) {
        for (int x : {560, 570, 580, 590, 600, 604, 676, 680, 690, 700, 710}) {
            for (int dx = 0; dx < 4; ++dx) {
                const unsigned p = rgbAt(image, x + dx, y);
                dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128;
            }
        }
    }
    return dark;
}

TEST(StartupScreenshots, TheSplashComesFirstAndTheHomeRouteFollows) {
    if (g_getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    const fs::path dir = fs::temp_directory_path() / ("kestrova-ui-" + std::to_string(getpid()));
    UiHarness harness({.dataHome = dir / "data", .width = 1280, .height = 720});
    harness.showApplication();
    const fs::path shots = fs::path(KESTROVA_BINARY_DIR) / "test-artifacts" / "startup";
    harness.savePng(shots / "splash.png");
    const Image splash = load(shots / "splash.png");
    ASSERT_TRUE(splash);
    // The ink surface of either brightness fills the corners.
    const unsigned corner = rgbAt(splash.get(), 5, 5);
    EXPECT_TRUE(corner == 0x151515 || corner == 0xFAFAF8) << std::hex << corner;
    EXPECT_EQ(darkBesideTheMark(splash.get()), 0);

    // The database is created, the route plan read, and the home route replaces the splash: its
    // sidebar's title and entries darken the top left, which the splash leaves empty.
    EXPECT_EQ(darkIn(splash.get(), 0, 0, 300, 200), 0);
    bool replaced = false;
    harness.runUntil(
        [&] {
            harness.waitForNextFrame();
            harness.savePng(shots / "home.png");
            const Image now = load(shots / "home.png");
            replaced = now && darkIn(now.get(), 0, 0, 300, 200) > 20;
            return replaced;
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(replaced);
    EXPECT_TRUE(fs::exists(dir / "data" / "app.kestrova" / "kestrova_db.sqlite"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::testing
