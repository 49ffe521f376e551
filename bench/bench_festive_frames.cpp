// The festive layers' cost in the p95 of a frame: 1920 × 1080 frames of a page beneath, each
// painted bare and then with the bat visiting, the cat walking and the webs of four untouched
// rows, both in the same run. The added p95 is the goal's figure (≤ 2 ms). The same with the
// colony's flight on top shows Halloween night's worst frames.
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "features/festive/bat_colony.h"
#include "features/festive/cobweb_pieces.h"
#include "features/festive/widgets/bat_figures.h"
#include "features/festive/widgets/cat_figure.h"
#include "features/festive/widgets/festive_bat_colony.h"
#include "features/festive/widgets/festive_figures.h"

namespace {

using namespace kestrova::festive;
using Clock = std::chrono::steady_clock;

void paintPage(const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(0.97, 0.97, 0.96);
    cr->paint();
    for (int row = 0; row < 16; ++row) {
        cr->rectangle(220, 80 + row * 56, 320, 48);
        cr->set_source_rgb(0.93, 0.93, 0.92);
        cr->fill();
    }
}

void paintFestive(const Cairo::RefPtr<Cairo::Context>& cr, int frame,
                  const std::vector<ColonyBat>* colony) {
    const double t = frame / 60.0;
    // The bat hanging from a perch and its fig.
    cr->save();
    cr->translate(900, 40);
    cr->rotate(0.12 * std::sin(6 * t));
    HangingBatPainter{}.paint(cr, 24, 33);
    cr->restore();
    cr->save();
    cr->translate(700, 800);
    BerryPainter{}.paint(cr, 22, 24);
    cr->restore();
    // The colony's 6.5 s flight, over and again.
    if (colony) {
        paintColonyFlight(cr, *colony, std::fmod(t / 6.5, 1.0), 1920, 1080, true, 0xFF15111C);
    }
    // The cat walking along the floor.
    cr->save();
    cr->translate(100 + frame % 1600, 1030);
    CatPainter cat;
    cat.pose = CatPose::walk;
    cat.phase = std::fmod(t / 0.6, 1.0);
    cat.coat = catCoatOf(CatSkin::ginger);
    cat.paint(cr, 56, 44);
    cr->restore();
    // Four rows of untouched notes.
    for (int row = 0; row < 4; ++row) {
        const auto pieces = cobwebPieces(1 + row % 3, 40 + row, 1);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const CobwebPlacement at = cobwebPlacement(pieces[i], i, 320, 0, 1);
            cr->save();
            cr->translate(220 + at.x, 80 + row * 56 + at.y);
            paintCobweb(cr, pieces[i].width,
                        {0x6B333333, pieces[i].spider, pieces[i].spokes, pieces[i].rings,
                         pieces[i].kind == CobwebKind::fan, pieces[i].kind == CobwebKind::torn,
                         pieces[i].seed});
            cr->restore();
        }
    }
}

double p95(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(v.size() * 0.95)];
}

void BM_FestiveAddedP95(benchmark::State& state) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1920, 1080);
    auto cr = Cairo::Context::create(surface);
    const auto colony = colonyBats(1234);
    std::vector<double> bare, festive;
    int frame = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        paintPage(cr);
        surface->flush();
        auto b = Clock::now();
        bare.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        a = Clock::now();
        paintPage(cr);
        paintFestive(cr, frame++, state.range(0) ? &colony : nullptr);
        surface->flush();
        b = Clock::now();
        festive.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    }
    state.counters["bare_p95_ms"] = p95(bare);
    state.counters["festive_p95_ms"] = p95(festive);
    state.counters["added_p95_ms"] = p95(festive) - p95(bare);
}
// 0: bat, fig, cat and webs (the goal); 1: and the colony.
BENCHMARK(BM_FestiveAddedP95)->Arg(0)->Arg(1)->Iterations(390)->Unit(benchmark::kMillisecond);

// The colony alone at the middle of its flight, where most bats are on screen.
void BM_ColonyFrame(benchmark::State& state) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1920, 1080);
    auto cr = Cairo::Context::create(surface);
    const auto colony = colonyBats(1234);
    for (auto _ : state) {
        paintColonyFlight(cr, colony, 0.45, 1920, 1080, true, 0xFF15111C);
        surface->flush();
    }
}
BENCHMARK(BM_ColonyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
