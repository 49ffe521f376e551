// The cat's props at fixed parameters against golden images, and the rules their drawing keeps:
// a vanished vehicle draws nothing, a cloud's puffs part as it vanishes, only a light cloud is
// outlined, and the yarn's strands stay inside the ball.
#include "features/festive/widgets/cat_props.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrova::festive {
namespace {

namespace fs = std::filesystem;
using Paint = std::function<void(const Cairo::RefPtr<Cairo::Context>&)>;

// One picture on a sheet. The size is in the painter's own units, before the sheet's scaling, and
// paint draws with its origin at the cell's top left corner.
struct PropCell {
    double w, h;
    Paint paint;
};

// Lays the cells out in one row at four times their size, with a gap of 8 pixels before, between
// and after them. Three rides of 78 by 24 give 8 + 3 * (78 * 4 + 8) = 968 pixels across and 24 * 4
// + 2 * 8 = 112 down.
Cairo::RefPtr<Cairo::ImageSurface> propSheet(const std::vector<PropCell>& cells, double ground) {
    constexpr double kScale = 4, kGap = 8;
    double width = kGap, height = 0;
    for (const PropCell& c : cells) {
        width += c.w * kScale + kGap;
        height = std::max(height, c.h * kScale);
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(width),
                                               static_cast<int>(height + 2 * kGap));
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(ground, ground, ground * 1.05);
    cr->paint();
    double x = kGap;
    for (const PropCell& c : cells) {
        // Each cell starts from the untouched context, so neither the scale nor anything a painter
        // sets carries over to the next. The translation comes before the scaling because x and
        // the gap are in sheet pixels.
        cr->save();
        cr->translate(x, kGap);
        cr->scale(kScale, kScale);
        c.paint(cr);
        cr->restore();
        x += c.w * kScale + kGap;
    }
    surface->flush();
    return surface;
}

// Returns the share of differing pixels, from 0 to 1. Sheets of unequal size count as wholly
// different, which also keeps the loops from reading past the smaller one. A channel differs only
// above the tolerance: at 24, a gap of 24 passes and 25 counts.
double propDiffering(const Cairo::RefPtr<Cairo::ImageSurface>& a,
                     const Cairo::RefPtr<Cairo::ImageSurface>& b, int tolerance) {
    if (a->get_width() != b->get_width() || a->get_height() != b->get_height()) {
        return 1;
    }
    long differing = 0;
    for (int y = 0; y < a->get_height(); ++y) {
        // Rows are stepped by the stride, as cairo may pad them beyond four bytes a pixel.
        const unsigned char* ra = a->get_data() + y * a->get_stride();
        const unsigned char* rb = b->get_data() + y * b->get_stride();
        for (int x = 0; x < a->get_width() * 4; x += 4) {
            for (int k = 0; k < 4; ++k) {
                if (std::abs(ra[x + k] - rb[x + k]) > tolerance) {
                    ++differing;
                    // One channel is enough; leaving the loop keeps a pixel from being counted up
                    // to four times.
                    break;
                }
            }
        }
    }
    return static_cast<double>(differing) / (a->get_width() * a->get_height());
}

void expectPropGolden(const std::string& name, const std::vector<PropCell>& cells, double ground) {
    const auto shot = propSheet(cells, ground);
    fs::create_directories(KESTROVA_ARTIFACT_DIR);
    // Written before any comparison, so the picture is there to look at when a check below fails.
    shot->write_to_png((fs::path(KESTROVA_ARTIFACT_DIR) / (name + ".png")).string());
    const fs::path golden = fs::path(KESTROVA_GOLDEN_DIR) / (name + ".png");
    // Only the variable's presence counts, so even an empty value rewrites the golden image and
    // skips the comparison.
    if (std::getenv("KESTROVA_UPDATE_GOLDEN") != nullptr) {
        shot->write_to_png(golden.string());
        return;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden << " (set KESTROVA_UPDATE_GOLDEN=1 to write it)";
    auto expected = Cairo::ImageSurface::create_from_png(golden.string());
    // The loaded PNG may have another pixel format, so it is redrawn as ARGB32, the four-byte
    // layout propDiffering reads.
    auto converted = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, expected->get_width(),
                                                 expected->get_height());
    auto cr = Cairo::Context::create(converted);
    cr->set_source(expected, 0, 0);
    cr->paint();
    converted->flush();
    // Small rendering differences are let through: on a sheet of 968 by 112 pixels, up to 1084 may
    // be off by more than 24 in some channel.
    EXPECT_LT(propDiffering(shot, converted, 24), 0.01) << name;
    // A second rendering must match to the last bit, so a painter that drew on chance, the clock
    // or state left from the first run would fail here.
    EXPECT_EQ(propDiffering(shot, propSheet(cells, ground), 0), 0) << name;
}

// The painter is captured by value, since the cell is painted long after this argument is gone.
PropCell ride(CatRidePainter p) {
    return {78, 24, [p](const auto& cr) { p.paint(cr, 78, 24); }};
}

TEST(CatProps, RidesYarnAndFishOnALightGround) {
    expectPropGolden(
        "cat-props-light",
        {ride({CatRide::cloud, true, 0, false}), ride({CatRide::cloud, true, 0.5, false}),
         ride({CatRide::broom, true, 0, false}), ride({CatRide::broom, false, 0.4, false}),
         PropCell{10, 10,
                  [](const auto& cr) {
                      YarnPainter{0, 0xFFE5577A}.paint(cr, 10, 10);
                  }},
         PropCell{10, 10,
                  [](const auto& cr) {
                      YarnPainter{0.3, 0xFFE5577A}.paint(cr, 10, 10);
                  }},
         PropCell{16, 10,
                  [](const auto& cr) {
                      YarnPainter{0.1, 0xFF5A8FD8}.paint(cr, 16, 10);
                  }},
         PropCell{26, 15, [](const auto& cr) { FishTreatPainter{}.paint(cr, 26, 15); }}},
        0.93);
}

TEST(CatProps, RidesOnADarkGround) {
    expectPropGolden(
        "cat-props-dark",
        {ride({CatRide::cloud, true, 0, true}), ride({CatRide::cloud, false, 0.7, true}),
         ride({CatRide::broom, true, 0, true})},
        0.12);
}

TEST(CatProps, CloudPuffsPartRiseAndShrinkAsItVanishes) {
    // This puff sits at 39, the middle of the 78 wide ride, so it has no side to part towards: it
    // only rises from 11 to 9 and shrinks from 9 to 7.425.
    const CloudPuff middle = cloudPuff(39, 11, 9, 0.5);
    EXPECT_DOUBLE_EQ(middle.x, 39);
    EXPECT_DOUBLE_EQ(middle.y, 9);
    EXPECT_DOUBLE_EQ(middle.r, 7.425);
    const CloudPuff outer = cloudPuff(17, 16, 6, 0.5);
    // The puff at 17 starts 22 left of the middle and moves 0.45 * 22 = 9.9 further out, to 7.1.
    // Its mirror image at 61 goes as far the other way, to 70.9.
    EXPECT_DOUBLE_EQ(outer.x, 17 - 0.45 * 22);
    EXPECT_DOUBLE_EQ(cloudPuff(61, 16, 6, 0.5).x, 61 + 0.45 * 22);
}

// The pixels of one painter alone on a transparent 78 × 24 canvas at scale 1.
Cairo::RefPtr<Cairo::ImageSurface> alone(const Paint& paint, int w = 78, int h = 24) {
    // A new ARGB32 surface starts fully transparent, so any alpha found later was put there by the
    // painter.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    auto cr = Cairo::Context::create(surface);
    paint(cr);
    surface->flush();
    return surface;
}

int maxAlpha(const Cairo::RefPtr<Cairo::ImageSurface>& s) {
    int most = 0;
    for (int y = 0; y < s->get_height(); ++y) {
        for (int x = 0; x < s->get_width(); ++x) {
            // The fourth byte of a pixel is its alpha on a little-endian machine. A maximum of 0
            // means that nothing was drawn at all, whatever the colour.
            most = std::max<int>(most, s->get_data()[y * s->get_stride() + 4 * x + 3]);
        }
    }
    return most;
}

TEST(CatProps, VanishingAndOutlines) {
    for (const CatRide kind : {CatRide::cloud, CatRide::broom}) {
        // 1.5 checks that a value past the end of the vanishing draws nothing either.
        for (const double vanish : {1.0, 1.5}) {
            EXPECT_EQ(maxAlpha(alone([&](const auto& cr) {
                          CatRidePainter{kind, true, vanish, false}.paint(cr, 78, 24);
                      })),
                      0);
        }
        EXPECT_EQ(maxAlpha(alone([&](const auto& cr) {
                      CatRidePainter{kind, true, 0, false}.paint(cr, 78, 24);
                  })),
                  255)
            << "fully opaque at vanish 0";
    }
    // The light cloud's outline colour shows at its edge; the dark cloud has none.
    const auto outlineAt = [](bool dark) {
        auto s = alone([&](const auto& cr) {
            CatRidePainter{CatRide::cloud, true, 0, dark}.paint(cr, 78, 24);
        });
        // The bottom edge of the base, 22 high, in the middle: the outline's outer half.
        const unsigned char* px = s->get_data() + 22 * s->get_stride() + 4 * 39;
        // The bytes lie in memory as blue, green, red, alpha, so they are picked out of order to
        // return red first.
        return std::tuple<int, int, int, int>{px[2], px[1], px[0], px[3]};
    };
    const auto [lr, lg, lb, la] = outlineAt(false);
    EXPECT_GT(la, 0);
    // The outline's red is 0xC3, below the limit of 0xE0, so a paler edge would fail.
    EXPECT_LT(lr, 0xE0) << "outlined in 0xFFC3CCDA";
    const auto [dr, dg, db, da] = outlineAt(true);
    // The row starts where the cloud's base ends, so without an outline it stays empty.
    EXPECT_EQ(da, 0) << "no outline on a dark cloud";
}

TEST(CatProps, TheYarnUsesTheShorterSideAndKeepsItsStrandsInside) {
    constexpr int kW = 40, kH = 20;
    auto s = alone([](const auto& cr) { YarnPainter{0.37, 0xFFE5577A}.paint(cr, kW, kH); }, kW, kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Measured from the pixel's centre to the middle of the canvas. The shorter side of 20
            // gives a radius of 10, and one more pixel is allowed for the soft edge: in row 10,
            // column 30 is about 10.5 away and is not checked, while column 31 is about 11.5 away
            // and must be clear.
            const double d = std::hypot(x + 0.5 - kW / 2.0, y + 0.5 - kH / 2.0);
            if (d > kH / 2.0 + 1) {
                EXPECT_EQ(s->get_data()[y * s->get_stride() + 4 * x + 3], 0) << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace kestrova::festive
