// The sweep gradient as painted: colours by angle around its centre, wherever the centre is, at
// any radius, turned by its start and rotation; and soft shadows, kept between frames.
#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "design/widgets/cairo_effects.h"

namespace kestrova::design {
namespace {

constexpr double kPi = std::numbers::pi;

struct Painted {
    Cairo::RefPtr<Cairo::ImageSurface> image;
    // Red, green and blue of the pixel at (x, y), 0..255.
    std::array<int, 3> at(int x, int y) const {
        image->flush();
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            image->get_data() + static_cast<std::ptrdiff_t>(y) * image->get_stride());
        const std::uint32_t p = row[x];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                static_cast<int>(p & 0xFF)};
    }
};

// A 200 × 200 image with the sweep painted over all of it.
Painted paint(double cx, double cy, double radius, double start, double rotation) {
    // Red at the start, green a third round, blue two thirds, red again at the end.
    const Gradient stops = {
        {0, 0xFFFF0000}, {1.0 / 3, 0xFF00FF00}, {2.0 / 3, 0xFF0000FF}, {1, 0xFFFF0000}};
    auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 200);
    auto cr = Cairo::Context::create(image);
    cr->set_source(cairo::sweepGradient(cx, cy, radius, stops, start, rotation));
    cr->paint();
    return {image};
}

// The point `distance` from (cx, cy) at `angle` (0 right, clockwise on screen).
std::pair<int, int> around(double cx, double cy, double angle, double distance) {
    return {static_cast<int>(std::lround(cx + distance * std::cos(angle))),
            static_cast<int>(std::lround(cy + distance * std::sin(angle)))};
}

void expectNear(std::array<int, 3> got, std::array<int, 3> want, const std::string& where) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i], want[i], 12) << where << " channel " << i;
    }
}

TEST(SweepGradient, ColoursFollowTheAngleFromTheStartAndTheTurn) {
    struct Case {
        const char* name;
        double cx, cy, radius, start, rotation;
    };
    const Case cases[] = {
        {"centred, from the right", 100, 100, 90, 0, 0},
        {"off centre, small", 60, 140, 12, 0, 0},
        {"from the top", 100, 100, 90, -kPi / 2, 0},
        {"turned a quarter", 100, 100, 90, 0, kPi / 2},
        {"from the top, turned", 100, 100, 40, -kPi / 2, 2.0},
    };
    for (const Case& c : cases) {
        const Painted p = paint(c.cx, c.cy, c.radius, c.start, c.rotation);
        const double first = c.start + c.rotation;
        const double d = std::min(c.radius * 0.8, 30.0);
        const std::array<std::pair<double, std::array<int, 3>>, 3> expected = {{
            {first + 2 * kPi / 6, {128, 128, 0}},  // halfway from red to green
            {first + 2 * kPi / 3, {0, 255, 0}},
            {first + 4 * kPi / 3, {0, 0, 255}},
        }};
        for (const auto& [angle, colour] : expected) {
            const auto [x, y] = around(c.cx, c.cy, angle, d);
            expectNear(p.at(x, y), colour,
                       std::string(c.name) + " at " + std::to_string(angle) + " rad");
        }
    }
}

TEST(SweepGradient, TurningDoesNotChangeWhatAStillOneShows) {
    // The same sweep asked again (a turning outline each frame) paints the same pixels.
    const Painted a = paint(100, 100, 90, 0, 1.0);
    const Painted b = paint(100, 100, 90, 0, 1.0);
    const Painted turnedBack = paint(100, 100, 90, 1.0, 0);
    for (const auto& [x, y] : {std::pair{150, 100}, std::pair{30, 40}, std::pair{100, 190}}) {
        EXPECT_EQ(a.at(x, y), b.at(x, y));
        expectNear(a.at(x, y), turnedBack.at(x, y), "start and rotation add up");
    }
}

// A box shadow painted where a sliding card is now, then where it was, and in another colour: each
// is the shadow of its own place and colour, whatever was painted before it.
TEST(BoxShadow, EachPaintShowsItsOwnPlaceAndColour) {
    auto shadowAt = [](double x, double y, Argb colour) {
        auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 200);
        auto cr = Cairo::Context::create(image);
        cairo::boxShadow(cr, x, y, 80, 40, 12, colour, 0, 6, 16, 0);
        return Painted{image};
    };
    const Painted first = shadowAt(20, 30, 0xFF000000);
    const Painted moved = shadowAt(50, 70, 0xFF000000);
    const Painted half = shadowAt(50.5, 70, 0xFF000000);
    const Painted red = shadowAt(50, 70, 0xFFFF0000);
    auto alphaAt = [](const Painted& p, int x, int y) {
        p.image->flush();
        return p.image
            ->get_data()[static_cast<std::ptrdiff_t>(y) * p.image->get_stride() + x * 4 + 3];
    };
    int differsByHalf = 0;
    for (int dy = -10; dy < 60; dy += 7) {
        for (int dx = -10; dx < 100; dx += 9) {
            EXPECT_EQ(alphaAt(first, 20 + dx, 30 + dy), alphaAt(moved, 50 + dx, 70 + dy))
                << "at " << dx << ", " << dy << " from the card's corner";
            differsByHalf += alphaAt(half, 50 + dx, 70 + dy) != alphaAt(moved, 50 + dx, 70 + dy);
        }
    }
    EXPECT_GT(differsByHalf, 0) << "half a pixel to the right draws the same shadow";
    EXPECT_EQ(moved.at(90, 90)[0], 0);
    EXPECT_GT(red.at(90, 90)[0], 100) << "the red shadow shows the black one";
}

}  // namespace
}  // namespace kestrova::design
