// Painting that runs every frame while something moves: the processing pane's outline strokes a
// sweep gradient twice per frame (a soft edge under a crisp line), a sliding toast its shadow.
#include <benchmark/benchmark.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cmath>
#include <numbers>

#include "design/widgets/cairo_effects.h"

namespace {

using namespace kestrova::design;

void BM_TurningSweepOutlineFrame(benchmark::State& state) {
    const double w = 520;
    const double h = 640;
    auto image =
        Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
    auto cr = Cairo::Context::create(image);
    const Gradient stops = {
        {0, 0xFF4CAF50}, {0.33, 0xFFE57373}, {0.66, 0xFF64B5F6}, {1, 0xFF4CAF50}};
    double turn = 0;
    for (auto _ : state) {
        for (const auto& [width, alpha] : {std::pair{3.4, 0.35}, std::pair{1.5, 1.0}}) {
            Gradient faded = stops;
            for (GradientStop& s : faded) {
                s.color = withOpacity(s.color, opacityOf(s.color) * alpha);
            }
            cairo::roundedRect(cr, 0.8, 0.8, w - 1.6, h - 1.6, 18);
            cr->set_source(cairo::sweepGradient(w / 2, h / 2, std::hypot(w, h) / 2, faded, 0,
                                                turn * 2 * std::numbers::pi));
            cr->set_line_width(width);
            cr->stroke();
        }
        image->flush();
        turn += 1.0 / 216;  // one round in 3.6 s of 60 frames
    }
}
BENCHMARK(BM_TurningSweepOutlineFrame)->Unit(benchmark::kMillisecond);

// A toast's frame while it slides in: its card's soft shadow under the card.
void BM_SlidingCardShadowFrame(benchmark::State& state) {
    auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 560, 140);
    auto cr = Cairo::Context::create(image);
    for (auto _ : state) {
        cairo::boxShadow(cr, 20, 20, 520, 80, 18, 0x66000000, 0, 10, 24, 0);
        image->flush();
    }
}
BENCHMARK(BM_SlidingCardShadowFrame)->Unit(benchmark::kMillisecond);

}  // namespace
