// The festive layers' cost per frame: a 1920 × 1080 frame with the bat, its fig, the cat and a
// note's cobwebs drawn over it, beside the same frame without them (the ratio is what counts on
// a shared machine).
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include "features/festive/cobweb_pieces.h"
#include "features/festive/widgets/bat_figures.h"
#include "features/festive/widgets/cat_figure.h"
#include "features/festive/widgets/festive_figures.h"

namespace {

using namespace kestrova::festive;

// The opaque fill covers the previous frame, so figures do not pile up from one iteration to the
// next. The last row starts at 80 + 15 × 56 = 920 and ends at 968, inside the 1080-pixel frame.
void paintBase(const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(0.97, 0.97, 0.96);
    cr->paint();
    for (int row = 0; row < 16; ++row) {  // something like a list of rows beneath
        cr->rectangle(220, 80 + row * 56, 320, 48);
        cr->set_source_rgb(0.93, 0.93, 0.92);
        cr->fill();
    }
}

// Places each figure by its own translate between save and restore, so no offset leaks into the
// next one. Time comes from the frame number at 60 frames a second, which makes every run paint
// the same sequence.
void paintCompanions(const Cairo::RefPtr<Cairo::Context>& cr, int frame) {
    const double t = frame / 60.0;
    cr->save();
    cr->translate(900, 40);
    HangingBatPainter bat;
    // Swings between 0 and 1, starting at 0.5.
    bat.stretch = 0.5 + 0.5 * std::sin(t);
    bat.paint(cr, 24, 33);
    cr->restore();
    cr->save();
    cr->translate(700, 800);
    BerryPainter{}.paint(cr, 22, 24);
    cr->restore();
    cr->save();
    // Moves one pixel per frame from x = 100 to 1699, then starts over at frame 1600.
    cr->translate(100 + frame % 1600, 1030);
    CatPainter cat;
    cat.pose = CatPose::walk;
    // A step cycle lasts 0.6 s, or 36 frames: frame 45 is t = 0.75, 1.25 cycles, so phase 0.25.
    cat.phase = std::fmod(t / 0.6, 1.0);
    cat.coat = catCoatOf(CatSkin::ginger);  // fluffy: tufts along every contour
    cat.paint(cr, 56, 44);
    cr->restore();
    // Built anew for every frame, so the figure includes making the pieces as well as drawing
    // them.
    const auto pieces = cobwebPieces(3, 42, 1);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const CobwebPlacement at = cobwebPlacement(pieces[i], i, 320, 0, 1);
        cr->save();
        // 220, 80 is the corner of the first row in paintBase, and the 320 given to the placement
        // is that row's width.
        cr->translate(220 + at.x, 80 + at.y);
        paintCobweb(cr, pieces[i].width,
                    {0x6B333333, pieces[i].spider, pieces[i].spokes, pieces[i].rings,
                     pieces[i].kind == CobwebKind::fan, pieces[i].kind == CobwebKind::torn,
                     pieces[i].seed});
        cr->restore();
    }
}

void BM_FrameWithoutFestive(benchmark::State& state) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1920, 1080);
    auto cr = Cairo::Context::create(surface);
    for (auto _ : state) {
        paintBase(cr);
        surface->flush();
    }
}
BENCHMARK(BM_FrameWithoutFestive)->Unit(benchmark::kMicrosecond);

// Paints the same base as the run without figures, so the difference between the two is the
// companions' cost.
void BM_FrameWithFestive(benchmark::State& state) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1920, 1080);
    auto cr = Cairo::Context::create(surface);
    int frame = 0;
    for (auto _ : state) {
        paintBase(cr);
        paintCompanions(cr, frame++);
        surface->flush();
    }
}
BENCHMARK(BM_FrameWithFestive)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Each figure alone, to see where a festive frame's time goes.
void BM_FigureAlone(benchmark::State& state) {
    // The small surface is never cleared between iterations, which keeps a background fill out of
    // the figure.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 200, 120);
    auto cr = Cairo::Context::create(surface);
    // Made once outside the loop, so here only the drawing of the webs is timed.
    const auto pieces = cobwebPieces(3, 42, 1);
    int frame = 0;
    for (auto _ : state) {
        // Argument 0 is the walking cat, 1 the bat, and any other value the webs, all drawn at the
        // origin without placement.
        switch (state.range(0)) {
            case 0: {
                CatPainter cat;
                cat.pose = CatPose::walk;
                cat.phase = (frame++ % 60) / 60.0;
                cat.coat = catCoatOf(CatSkin::ginger);
                cat.paint(cr, 56, 44);
                break;
            }
            case 1:
                HangingBatPainter{}.paint(cr, 24, 33);
                break;
            default:
                for (const CobwebPiece& p : pieces) {
                    paintCobweb(cr, p.width,
                                {0x6B333333, p.spider, p.spokes, p.rings, p.kind == CobwebKind::fan,
                                 p.kind == CobwebKind::torn, p.seed});
                }
        }
        surface->flush();
    }
}
BENCHMARK(BM_FigureAlone)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
