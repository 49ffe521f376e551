// The festive figures at fixed parameters against golden images (with a tolerance for
// antialiasing), and the same parameters giving the same pixels twice.
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "features/festive/widgets/bat_figures.h"
#include "features/festive/widgets/cat_figure.h"
#include "features/festive/widgets/festive_figures.h"
#include "features/festive/widgets/friendship_widgets.h"
#include "features/festive/widgets/halloween_sky_painter.h"

namespace kestrova::festive {
namespace {

namespace fs = std::filesystem;
using Paint = std::function<void(const Cairo::RefPtr<Cairo::Context>&)>;

// One box of a sheet. The size is in unscaled units and is not passed to `paint`, so each painter
// repeats it. `paint` may run more than once and must give the same picture each time.
struct Cell {
    double w, h;
    Paint paint;
};

// Cells side by side on a light ground, each in its own box, scaled 3× so details show.
Cairo::RefPtr<Cairo::ImageSurface> sheet(const std::vector<Cell>& cells) {
    // The gap is in sheet pixels and is not scaled. A single 16 × 18 cell gives a sheet 8 + 48 + 8
    // = 64 wide and 54 + 16 = 70 high.
    constexpr double kScale = 3, kGap = 8;
    double width = kGap, height = 0;
    for (const Cell& c : cells) {
        width += c.w * kScale + kGap;
        height = std::max(height, c.h * kScale);
    }
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(width),
                                               static_cast<int>(height + 2 * kGap));
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(0.93, 0.92, 0.9);
    cr->paint();
    double x = kGap;
    for (const Cell& c : cells) {
        // The save and restore undo the scale, the shift and whatever the painter changed, so the
        // next cell starts from a plain context. Nothing clips the painter to its box: strokes
        // past the edge land on the gap or on a neighbour.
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

// The share of pixels where some channel differs by more than `tolerance`.
double differingShare(const Cairo::RefPtr<Cairo::ImageSurface>& a,
                      const Cairo::RefPtr<Cairo::ImageSurface>& b, int tolerance) {
    // Sheets of different size count as wholly different, which also keeps the loops below from
    // reading past the smaller one.
    if (a->get_width() != b->get_width() || a->get_height() != b->get_height()) {
        return 1;
    }
    long differing = 0;
    for (int y = 0; y < a->get_height(); ++y) {
        // Rows start a stride apart, which cairo may make longer than width × 4 bytes.
        const unsigned char* ra = a->get_data() + y * a->get_stride();
        const unsigned char* rb = b->get_data() + y * b->get_stride();
        for (int x = 0; x < a->get_width() * 4; x += 4) {
            for (int k = 0; k < 4; ++k) {
                // The bytes promote to int, so the difference may be negative before `abs`. A
                // difference equal to the tolerance still passes, and the break counts a pixel
                // once however many channels differ.
                if (std::abs(ra[x + k] - rb[x + k]) > tolerance) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return static_cast<double>(differing) / (a->get_width() * a->get_height());
}

// Draws the cells, saves the sheet among the artifacts and compares it with the golden image of
// the same name. The artifact is written before any check, so a failing run leaves its picture to
// look at.
void expectGolden(const std::string& name, const std::vector<Cell>& cells) {
    const auto shot = sheet(cells);
    fs::create_directories(KESTROVA_ARTIFACT_DIR);
    shot->write_to_png((fs::path(KESTROVA_ARTIFACT_DIR) / (name + ".png")).string());
    const fs::path golden = fs::path(KESTROVA_GOLDEN_DIR) / (name + ".png");
    // Any value turns this on, even 0, since only the variable's presence is tested. The golden
    // image is then replaced and nothing is compared, so such a run proves nothing about the
    // drawing.
    if (std::getenv("KESTROVA_UPDATE_GOLDEN") != nullptr) {
        shot->write_to_png(golden.string());
        return;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden << " (set KESTROVA_UPDATE_GOLDEN=1 to write it)";
    auto expected = Cairo::ImageSurface::create_from_png(golden.string());
    // A PNG can load in another pixel format. Painting it onto an ARGB32 surface of its own size
    // gives both sides the same four bytes a pixel, and a wrong size still shows in the
    // comparison.
    auto converted = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, expected->get_width(),
                                                 expected->get_height());
    auto cr = Cairo::Context::create(converted);
    cr->set_source(expected, 0, 0);
    cr->paint();
    converted->flush();
    // Fewer than one pixel in a hundred may be off by more than 24 in some channel. On the 736 ×
    // 496 sky sheet that allows 3650 pixels.
    EXPECT_LT(differingShare(shot, converted, 24), 0.01) << name;
    // The same parameters draw the same pixels again.
    EXPECT_EQ(differingShare(shot, sheet(cells), 0), 0) << name;
}

constexpr design::Argb kBat = 0xFF15111C;
constexpr design::Argb kCustom = 0xFFFF8A3D;

TEST(FestiveFigures, BatFigures) {
    const auto flying = [](double flap, std::optional<design::Argb> custom) {
        // Captured by value, because `flap` and `custom` are gone by the time `sheet` calls the
        // painter.
        return Cell{40, 28, [=](const auto& cr) {
                        FlyingBatPainter{flap, kBat, custom}.paint(cr, 40, 28);
                    }};
    };
    const auto hanging = [](HangingBatPainter p) {
        return Cell{24, 33, [=](const auto& cr) { p.paint(cr, 24, 33); }};
    };
    HangingBatPainter plain;
    HangingBatPainter happy;
    happy.happy = true;
    happy.yawn = 0.8;  // happy wins: no mouth
    HangingBatPainter yawning;
    yawning.yawn = 0.6;
    yawning.customColor = kCustom;
    HangingBatPainter stretching;
    stretching.stretch = 0.8;
    stretching.stretchRight = true;
    HangingBatPainter closed;
    closed.eyesClosed = true;
    expectGolden(
        "bat-figures",
        {flying(1, std::nullopt), flying(-1, std::nullopt), flying(0.3, kCustom), hanging(plain),
         hanging(happy), hanging(yawning), hanging(stretching), hanging(closed),
         Cell{30, 28, [](const auto& cr) { PeekingBatPainter{}.paint(cr, 30, 28); }},
         Cell{30, 28,
              [](const auto& cr) {
                  PeekingBatPainter{kBat, kCustom, true}.paint(cr, 30, 28);
              }},
         Cell{22, 24, [](const auto& cr) { BerryPainter{}.paint(cr, 22, 24); }}});
}

TEST(FestiveFigures, CobwebSpiderWispAndGhost) {
    const auto web = [](CobwebFigure f) {
        return Cell{40, 40, [=](const auto& cr) { paintCobweb(cr, 40, f); }};
    };
    constexpr design::Argb kThread = 0x6B333333;
    expectGolden(
        "cobweb-figures",
        {web({kThread, true, 5, 4, false, false, 0}), web({kThread, false, 5, 4, false, true, 7}),
         Cell{48, 24,
              [=](const auto& cr) {
                  // A web of size 48 in a box only 24 high, which the `web` helper with its equal
                  // sides can't give. The box height only counts towards the height of the sheet.
                  paintCobweb(cr, 48, {kThread, true, 7, 4, true, false, 3});
              }},
         Cell{10, 30, [=](const auto& cr) { paintSpiderStrand(cr, 10, 30, kThread); }},
         Cell{50, 12, [=](const auto& cr) { paintCobwebWisps(cr, 50, 12, kThread, 11); }},
         Cell{16, 18,
              [](const auto& cr) {
                  GhostPainter{0.1, 1}.paint(cr, 16, 18);
              }},
         Cell{16, 18, [](const auto& cr) {
                  // The second value is the opacity, so this ghost is drawn at half strength.
                  GhostPainter{0.6, 0.5}.paint(cr, 16, 18);
              }}});
}

Cell cat(CatPainter p) {
    return Cell{56, 44, [p](const auto& cr) { p.paint(cr, 56, 44); }};
}

TEST(FestiveFigures, EveryCatPose) {
    std::vector<Cell> cells;
    // The order fixes each pose's place in the golden image. Ten cats take 8 + 10 × (168 + 8) =
    // 1768 pixels across; one more pose changes the width, and the old image then fails as a
    // whole.
    for (CatPose pose :
         {CatPose::sit, CatPose::sleep, CatPose::walk, CatPose::leap, CatPose::stretch,
          CatPose::scratch, CatPose::groom, CatPose::crouch, CatPose::arch, CatPose::play}) {
        CatPainter p;
        p.pose = pose;
        p.phase = 0.3;
        p.pawSwipe = 0.7;
        p.coat = catCoatOf(CatSkin::ginger);
        cells.push_back(cat(p));
    }
    expectGolden("cat-poses", cells);
}

TEST(FestiveFigures, EveryCoatAndTheExtras) {
    std::vector<Cell> cells;
    // The sheet grows with `kCatSkins`, so a new skin needs a new golden image.
    for (CatSkin skin : kCatSkins) {
        CatPainter p;
        p.coat = catCoatOf(skin);
        p.gazeX = 0.6;
        cells.push_back(cat(p));
    }
    CatPainter rimmed;
    rimmed.rimColor = kCatRimWhite;
    rimmed.facingRight = false;
    rimmed.hat = CatHat::witch;
    cells.push_back(cat(rimmed));
    CatPainter party;
    party.coat = catCoatOf(CatSkin::patches);
    party.hat = CatHat::party;
    party.happy = true;
    party.batWings = true;
    cells.push_back(cat(party));
    CatPainter custom;
    custom.coat = customCatCoat(0xFF6A8CAF);
    custom.pose = CatPose::walk;
    custom.batWings = true;
    cells.push_back(cat(custom));
    expectGolden("cat-coats", cells);
}

TEST(FestiveFigures, TheHalloweenSkyAt21OnHalloween) {
    // A small map: two folders, links inside and across them, two ghosts, the pumpkin holding.
    HalloweenSkyInputs in;
    // The offsets are half the view, which puts the map's origin in the middle: the point (-60,
    // -20) falls at (60, 60) in the box.
    in.camera = {1.0, 120, 80};
    in.clockSeconds = 40.2;
    in.viewWidth = 240;
    in.viewHeight = 160;
    in.folderOfNote = {{1, 10}, {2, 10}, {3, 11}, {4, std::nullopt}};
    in.nodePositions = {{1, {-60, -20}}, {2, {40, 30}}, {3, {70, -40}}, {4, {-20, 50}}};
    // Six links join the same two notes of folder 10, against the single link to folder 11 added
    // below.
    for (int k = 0; k < 6; ++k) {
        in.links.push_back({1, 2});
    }
    in.links.push_back({1, 3});
    in.ghostsActive = true;
    in.ghosts = {{{7, 10, "Old plan"}, {-80, 40}}, {{8, std::nullopt, ""}, {90, 20}}};
    // Written as 3.0 because 3 / 6 in integers would be 0, not 0.5.
    in.pumpkinValue = 3.0 / 6;
    // Computed from the node positions, so it has to come after they are set.
    in.anchors = pumpkinAnchors(in.nodePositions, {0, 0}, 2026);
    expectGolden("halloween-sky", {Cell{240, 160, [in](const auto& cr) {
                                            // The dark ground is filled before the shift; after
                                            // it, the rectangle would start at (120, 80) and leave
                                            // most of the box light.
                                            cr->rectangle(0, 0, 240, 160);
                                            cr->set_source_rgb(0.06, 0.05, 0.1);
                                            cr->fill();
                                            cr->translate(in.camera.offsetX, in.camera.offsetY);
                                            paintHalloweenSky(cr, in);
                                        }}});
}

TEST(FestiveFigures, FriendsForGoodBadge) {
    std::vector<Cell> cells;
    for (const double p : {0.1, 0.3, 0.6, 0.9}) {
        // `p` is copied into the cell since the loop variable ends before the sheet is drawn.
        cells.push_back(Cell{180, 90, [p](const auto& cr) {
                                 paintFriendsForGood(cr, 90, 85, p, 0xFFFFFFFF, 0xFF2A2730);
                             }});
    }
    expectGolden("friends-for-good", cells);
}

TEST(FestiveFigures, AGhostWithoutOpacityDrawsNothing) {
    // The blank cell has the ghost's box, as sheets of unequal size would differ whatever was
    // drawn. With tolerance 0, a single channel one step off fails the test.
    auto blank = sheet({Cell{16, 18, [](const auto&) {}}});
    auto ghost = sheet({Cell{16, 18, [](const auto& cr) {
                                 GhostPainter{0.5, 0}.paint(cr, 16, 18);
                             }}});
    EXPECT_EQ(differingShare(blank, ghost, 0), 0);
}

}  // namespace
}  // namespace kestrova::festive
