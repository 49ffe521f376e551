// The composed app left alone on its home screen (bench_app.h): a new user's profile (the welcome
// notes, which link to each other, so the star map's ambient light signals run), the dark theme
// with both star map switches on, so the map glows behind the start pane; beside it the same app
// with the map off and a bare GTK window. Over KESTROVA_IDLE_SECONDS (20 by default) of the
// active window: every thread's CPU as a share of one core (`cpu_percent`, `cpu_percent.main`,
// `cpu_percent.thread:*`), frames and the pixels they put on screen per second, as the X server's
// DAMAGE reports tell a client beside the app (`damage_px_per_s`; the app's own clip of its
// draws beside it, `app_clip_px_per_s`).
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <cstdlib>

#include "bench_app.h"
#include "core/prefs/preferences_store.h"
#include "design/theme/theme_preferences.h"
#include "features/constellation_graph/providers/constellation_providers.h"
#include "features/constellation_graph/widgets/constellation_backdrop.h"

namespace {

using namespace kestrova;
using namespace kestrova::bench::app_harness;

std::chrono::seconds idleSpan() {
    const char* value = std::getenv("KESTROVA_IDLE_SECONDS");
    const int seconds = value != nullptr ? std::atoi(value) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 20);
}

void measureIdle(benchmark::State& state, Gtk::Window& window) {
    const auto span = idleSpan();
    DamageMeter meter(window);
    ThreadCpu cpu;
    cpu.start();
    const auto start = Clock::now();
    pumpFor(span);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    // CPU ms per second of wall time / 10 = per cent of one core.
    cpu.report(state, wall * 10, "cpu_percent");
    const auto& drawn = meter.read();
    if (!meter.ok()) {
        state.SkipWithError(meter.error().c_str());
        return;
    }
    state.counters["frames_per_s"] = drawn.frames / wall;
    state.counters["damage_px_per_s"] = drawn.pixels / wall;
    state.counters["largest_frame_px"] = drawn.largestFrame;
    state.counters["app_clip_px_per_s"] = meter.clipPixels / wall;
    state.SetIterationTime(wall);
}

void idleApp(benchmark::State& state, bool starMap) {
    if (!initAppGtk()) {
        state.SkipWithError("no display with XTEST");
        return;
    }
    for (auto _ : state) {
        // The theme as the settings store it: the app's theme is read from there at its start.
        {
            const auto preferences = openPreferencesStore();
            preferences->setString(design::kThemeStartupSelectionKey,
                                   starMap ? "softDark" : "softWhite");
            preferences->setBool(design::kInkThemeFollowsSystemKey, false);
        }
        ComposedApp app;
        app.app->container()
            .notifier(constellation::starMapSwitchesProvider)
            ->set({starMap, starMap});
        if (!app.settle(std::chrono::seconds(6))) {
            state.SkipWithError("the window never became active (no window manager?)");
            return;
        }
        const auto* backdrop = findShown<constellation::ConstellationBackdrop>(
            app.window, [](constellation::ConstellationBackdrop& b) {
                return b.view() != nullptr && b.view()->mapShown();
            });
        if (starMap && backdrop == nullptr) {
            state.SkipWithError("no star map behind the home screen");
            return;
        }
        measureIdle(state, app.window);
    }
    state.SetLabel(starMap ? "app, new user, dark, star map behind the home"
                           : "app, new user, light, no star map");
}

void BM_AppIdleHomeStarMap(benchmark::State& state) {
    idleApp(state, true);
}
BENCHMARK(BM_AppIdleHomeStarMap)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_AppIdleHome(benchmark::State& state) {
    idleApp(state, false);
}
BENCHMARK(BM_AppIdleHome)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_IdleBareWindow(benchmark::State& state) {
    if (!initAppGtk()) {
        state.SkipWithError("no display with XTEST");
        return;
    }
    for (auto _ : state) {
        Gtk::Window window;
        window.set_default_size(1280, 720);
        Gtk::Label label("Idle");
        window.add(label);
        window.show_all();
        window.present();
        pumpFor(std::chrono::seconds(2));
        measureIdle(state, window);
        window.remove();
    }
    state.SetLabel("bare GTK window");
}
BENCHMARK(BM_IdleBareWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
