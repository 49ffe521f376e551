// A tile copied from its cached surface must look exactly like the tile painted in place, at any
// fraction of a pixel, and a second frame must reuse the surface instead of painting again.
#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstring>

#include "features/calendar/widgets/tile_cache.h"

namespace kestrova::calendar {
namespace {

Cairo::RefPtr<Cairo::ImageSurface> blank() {
    return Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 120, 80);
}

// A translucent rounded box with an antialiased edge: fractions show in every edge pixel.
void tile(const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->arc(20, 14, 10, 0, 6.283);
    cr->rectangle(4, 4, 50.5, 20.25);
    cr->set_source_rgba(0.2, 0.4, 0.8, 0.4);
    cr->fill();
}

int differingPixels(const Cairo::RefPtr<Cairo::ImageSurface>& a,
                    const Cairo::RefPtr<Cairo::ImageSurface>& b) {
    a->flush();
    b->flush();
    int differing = 0;
    for (int y = 0; y < a->get_height(); ++y) {
        const auto* ra =
            reinterpret_cast<const std::uint32_t*>(a->get_data() + y * a->get_stride());
        const auto* rb =
            reinterpret_cast<const std::uint32_t*>(b->get_data() + y * b->get_stride());
        for (int x = 0; x < a->get_width(); ++x) {
            differing += ra[x] != rb[x];
        }
    }
    return differing;
}

TEST(CalendarTileCache, CopiesMatchTilesPaintedInPlaceAtAnyPixelFraction) {
    TileCache cache;
    int paints = 0;
    const auto counted = [&](const Cairo::RefPtr<Cairo::Context>& cr) {
        ++paints;
        tile(cr);
    };
    for (const auto& [x, y] : {std::pair{10.0, 8.0}, {10.25, 8.5}, {33.7, 20.125}}) {
        auto direct = blank();
        auto cr = Cairo::Context::create(direct);
        cr->translate(x, y);
        tile(cr);

        for (int frame = 0; frame < 2; ++frame) {
            auto copied = blank();
            cache.draw(Cairo::Context::create(copied), "tile", x, y, 60, 30, 2, 1, counted);
            cache.endFrame();
            EXPECT_EQ(differingPixels(direct, copied), 0) << x << "," << y << " frame " << frame;
        }
    }
    EXPECT_EQ(paints, 3);  // once per place, the second frame copies
    // Tiles not drawn for a few frames are dropped.
    for (int i = 0; i < 6; ++i) {
        cache.endFrame();
    }
    EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace kestrova::calendar
