// The expanding window drawn from a picture of the page: clipped to the rounded window, scaled
// about the launcher, faded in over the first 30 %, and the whole page at the end.
#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include "features/constellation_graph/widgets/star_map_icon.h"

namespace kestrova::constellation {
namespace {

constexpr int kW = 200;
constexpr int kH = 100;

// The frame at `t` of a page that is red all over; gives the alpha of each pixel.
std::vector<int> frameAlphas(Rect origin, double t) {
    auto page = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kW, kH);
    {
        auto pc = Cairo::Context::create(page);
        pc->set_source_rgb(1, 0, 0);
        pc->paint();
    }
    auto out = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kW, kH);
    {
        auto cr = Cairo::Context::create(out);
        paintExpandFrame(cr, page, {kW, kH}, origin, t);
    }
    out->flush();
    std::vector<int> alphas(kW * kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            alphas[y * kW + x] = out->get_data()[y * out->get_stride() + x * 4 + 3];
        }
    }
    return alphas;
}

int alphaAt(const std::vector<int>& a, int x, int y) {
    return a[y * kW + x];
}

TEST(ExpandFrame, GrowsOutOfTheIconAndEndsAsTheWholePage) {
    const Rect icon{4, 4, 24, 24};  // top-left corner: the page grows toward the bottom right
    const auto start = frameAlphas(icon, 0.0);
    EXPECT_EQ(alphaAt(start, 14, 14), 0) << "fully transparent at the start";

    const auto early = frameAlphas(icon, 0.3);
    EXPECT_EQ(alphaAt(early, 10, 10), 255) << "opaque from 30 % on";
    EXPECT_EQ(alphaAt(early, kW - 2, kH - 2), 0) << "while the window is still far from full";

    const auto end = frameAlphas(icon, 1.0);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{kW - 1, 0}, std::pair{0, kH - 1},
                        std::pair{kW - 1, kH - 1}, std::pair{kW / 2, kH / 2}}) {
        EXPECT_EQ(alphaAt(end, x, y), 255) << "square corners, the whole page: " << x << "," << y;
    }
}

TEST(ExpandFrame, AnEmptyOrOffScreenLauncherOpensFromTheWholeScreen) {
    for (const Rect origin : {Rect{10, 10, 10, 40}, Rect{500, 500, 520, 520}}) {
        const auto mid = frameAlphas(origin, 0.5);
        // No moving window: the page covers the middle and reaches near every edge, less the
        // shrink about the middle (0.94 at the start) and the rounded corners.
        EXPECT_EQ(alphaAt(mid, kW / 2, kH / 2), 255);
        EXPECT_EQ(alphaAt(mid, kW - 4, kH / 2), 255);
        EXPECT_EQ(alphaAt(mid, 3, kH / 2), 255);
        EXPECT_LT(alphaAt(mid, 0, 0), 255) << "the corners are still round";
    }
}

}  // namespace
}  // namespace kestrova::constellation
