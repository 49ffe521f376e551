// Per-frame work of the drawn views: the settle gradient is rebuilt for every frame and layer,
// and a theme change builds theme data and CSS once per theme.
#include <benchmark/benchmark.h>

#include "design/contextual/contextual_action.h"
#include "design/prism/prism_effects.h"
#include "design/theme/app_theme_data.h"
#include "design/theme/theme_css.h"

namespace {

using namespace kestrova::design;

// Times the computed inputs of drawing, with no surface painted. Each benchmark hands its result
// to DoNotOptimize, so the compiler cannot drop the call. The animated ones step their input once
// per iteration and wrap, which averages the cost over a whole run instead of a single point.
void BM_SettleGradientWideText(benchmark::State& state) {
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(settleGradient(600, t, Brightness::dark, false));
        // The test comes before the step, so t runs 0, 16, ... 1392, 1408 and then restarts.
        t = t > 1400 ? 0 : t + 16;
    }
}
BENCHMARK(BM_SettleGradientWideText);

void BM_BuildAppThemeData(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildAppThemeData(AppThemeMode::softClassicDark));
    }
}
BENCHMARK(BM_BuildAppThemeData);

void BM_ThemeCss(benchmark::State& state) {
    // Built before the loop, so only the CSS text is timed.
    const AppThemeData theme = buildAppThemeData(AppThemeMode::softWhite);
    for (auto _ : state) {
        benchmark::DoNotOptimize(themeCss(theme));
    }
}
BENCHMARK(BM_ThemeCss);

void BM_ThemeTransitionFrame(benchmark::State& state) {
    const AppThemeData a = buildAppThemeData(AppThemeMode::softDark);
    const AppThemeData b = buildAppThemeData(AppThemeMode::softWhite);
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lerpThemeColors(a, b, t));
        // Fourteen values per round: 0, 0.08, ... 0.96, 1.04.
        t = t >= 1 ? 0 : t + 0.08;
    }
}
BENCHMARK(BM_ThemeTransitionFrame);

void BM_ContextualRingFrame(benchmark::State& state) {
    double x = 0;
    for (auto _ : state) {
        // Summed so that one DoNotOptimize keeps all three calls.
        benchmark::DoNotOptimize(ContextualRing::glow(x) + ContextualRing::halo(x) +
                                 ContextualRing::flash(x));
        x = x >= 1 ? 0 : x + 0.03;
    }
}
BENCHMARK(BM_ContextualRingFrame);

}  // namespace
