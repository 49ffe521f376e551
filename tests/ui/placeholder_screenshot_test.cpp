/*
 * Starts the real application through UiHarness, saves its window as a PNG and checks the decoded
 * pixels for a dark background with bright text on the middle row.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ui/harness/ui_harness.h"

namespace kestrova::testing {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

// Rows may be padded, so y steps by the rowstride and only x steps by the channel count. With 4
// channels, pixel (5, 5) starts at 5 * rowstride + 20.
Rgb pixelAt(GdkPixbuf* image, int x, int y) {
    const guchar* p = gdk_pixbuf_get_pixels(image) + y * gdk_pixbuf_get_rowstride(image) +
                      x * gdk_pixbuf_get_n_channels(image);
    return {p[0], p[1], p[2]};
}

TEST(UiHarness, ScreenshotOfTheApplicationPlaceholder) {
    if (g_getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    // The process id keeps test processes that run at the same time in separate directories.
    const fs::path dir = fs::temp_directory_path() / ("kestrova-ui-" + std::to_string(getpid()));
    UiHarness harness({.dataHome = dir / "data", .width = 1280, .height = 720});
    harness.showApplication();

    const fs::path png = dir / "shots" / "placeholder.png";
    harness.savePng(png);
    ASSERT_TRUE(fs::exists(png));

    GError* error = nullptr;
    GdkPixbuf* image = gdk_pixbuf_new_from_file(png.c_str(), &error);
    ASSERT_NE(image, nullptr) << (error ? error->message : "");
    EXPECT_EQ(gdk_pixbuf_get_width(image), 1280);
    EXPECT_EQ(gdk_pixbuf_get_height(image), 720);
    // A dark surface, with the light name somewhere across the middle row.
    const Rgb corner = pixelAt(image, 5, 5);
    // The bound is on the channel sum: below 120, an average under 40 per channel.
    EXPECT_LT(corner.r + corner.g + corner.b, 3 * 40);
    int brightest = 0;
    for (int x = 0; x < 1280; ++x) {
        const Rgb p = pixelAt(image, x, 360);
        brightest = std::max(brightest, p.r + p.g + p.b);
    }
    // One pixel summing to more than 540 is enough, so the text's exact position along the row
    // does not matter.
    EXPECT_GT(brightest, 3 * 180);
    g_object_unref(image);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::testing
