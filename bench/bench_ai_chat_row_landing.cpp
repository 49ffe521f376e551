// One frame of the recent-chat row's landing light on a 360 × 64 row, beside one frame of the
// design system's absorb painter (the prism painter drawn over a row) at that size. Each pair
// is timed in the same loop, frame for frame, and the ratio printed (goal ≤ 2). The 10× rows run
// the same on a row ten times as wide.
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <chrono>

#include "design/widgets/prism_painters.h"
#include "features/ai/chat/lists/ai_chat_row_landing_scene.h"
#include "features/ai/chat/widgets/ai_chat_row_landing_painter.h"

namespace {

using namespace kestrova;
using Clock = std::chrono::steady_clock;

constexpr double kHeight = 64;

// 0 light landing, 1 dark landing, 2 light idle, 3 dark idle.
void BM_RowLandingFrameVsPrism(benchmark::State& state) {
    const int scene = static_cast<int>(state.range(0));
    const double width = 360.0 * static_cast<double>(state.range(1));
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(width),
                                               static_cast<int>(kHeight));
    auto cr = Cairo::Context::create(surface);
    const ai::LandingPoint point = ai::landingPoint(std::nullopt, width, kHeight, false);
    const std::int64_t seed = ai::aiChatRowSeed("bench-conversation");
    double landing = 0;
    double prism = 0;
    int frame = 0;
    for (auto _ : state) {
        // Frames across the whole animation, so every phase of it counts.
        const double x = static_cast<double>(frame % 60) / 60.0;
        ++frame;
        const auto a = Clock::now();
        const ai::LandingSceneInput in{.width = width,
                                       .height = kHeight,
                                       .value = x,
                                       .idle = scene >= 2,
                                       .dark = scene % 2 == 1,
                                       .seed = seed,
                                       .point = point};
        ai::paintAiChatRowLanding(cr, width, kHeight, ai::landingScene(in), false);
        const auto b = Clock::now();
        design::painters::prismAbsorbDispersion(
            cr, width, kHeight, x,
            scene % 2 == 1 ? design::Brightness::dark : design::Brightness::light);
        const auto c = Clock::now();
        landing += std::chrono::duration<double, std::micro>(b - a).count();
        prism += std::chrono::duration<double, std::micro>(c - b).count();
        benchmark::DoNotOptimize(surface->get_data());
    }
    state.counters["landing_us"] = landing / frame;
    state.counters["prism_us"] = prism / frame;
    state.counters["ratio"] = prism > 0 ? landing / prism : 0;
}
BENCHMARK(BM_RowLandingFrameVsPrism)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 10}})
    ->ArgNames({"scene", "widthx"});

}  // namespace
