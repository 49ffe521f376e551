// What a keystroke repaints on the note page as the app shows it (animations on, the light
// theme, a 1280×720 window): keys typed into a short note, each followed by its draft and save
// (the manual clock keeps pace with the real one: the draft 50 ms, the save 200 ms after the key)
// and the frames until 600 ms after it. Counters: `damage_px_per_key` (the window's repainted
// pixels per key, every frame, overlaps counted again), `window_px`, `frames_per_key` (frames
// that drew), `late_frames_per_key` and `late_damage_px_per_key` (those that drew more than
// 50 ms after the key) and `cpu_ms_per_key` (the process, every thread). Needs a display (run
// under xvfb-run).
#include <benchmark/benchmark.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "bench_editor_stores.h"
#include "bench_gtk.h"
#include "core/async/main_loop.h"
#include "core/async/manual_timer_source.h"
#include "design/widgets/theme_runtime.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace {

using namespace kestrova;
using namespace kestrova::thought_editor;
using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void pumpFor(std::chrono::milliseconds span) {
    const auto until = Clock::now() + span;
    while (Clock::now() < until) {
        while (Glib::MainContext::get_default()->iteration(false)) {
        }
        g_usleep(1000);
    }
}

void BM_PageKeyDamageShortNote(benchmark::State& state) {
    if (!kestrova::bench::initThemedGtk(true)) {
        state.SkipWithError("no display");
        return;
    }
    constexpr int kKeys = 20;
    thought_editor::bench::EditorBenchStores stores("page-keys");
    const std::int64_t id =
        runUntilComplete(stores.thoughts->create("Groceries\nmilk and bread\n\neggs"));
    auto timers = std::make_shared<ManualTimerSource>();
    ThoughtEditorServices services = stores.services(timers);
    auto settle = [&] {
        for (int i = 0; i < 12; ++i) {
            runUntilComplete(stores.database->run([](db::Session&) {}));
            pumpMainLoop();
        }
    };
    for (auto _ : state) {
        auto page = std::make_unique<view::ThoughtEditorPage>(id, services);
        Gtk::Window window;
        window.set_default_size(1280, 720);
        window.add(*page);
        window.show_all();
        settle();
        pumpFor(std::chrono::milliseconds(500));
        view::DocumentView& text = *page->documentView();
        text.grab_focus();
        auto buffer = text.get_buffer();
        auto end = buffer->get_iter_at_line(0);
        end.forward_to_line_end();
        buffer->place_cursor(end);
        // The first key turns the undo button on; the keys after it are the steady ones.
        kestrova::bench::sendKey(text, GDK_KEY_x);
        timers->advance(std::chrono::milliseconds(300));
        settle();
        pumpFor(std::chrono::milliseconds(600));

        double damage = 0;
        double lateDamage = 0;
        int frames = 0;
        int late = 0;
        Clock::time_point pressed;
        sigc::connection drawing = window.signal_draw().connect(
            [&](const Cairo::RefPtr<Cairo::Context>& cr) {
                double x1 = 0;
                double y1 = 0;
                double x2 = 0;
                double y2 = 0;
                cr->get_clip_extents(x1, y1, x2, y2);
                damage += (x2 - x1) * (y2 - y1);
                ++frames;
                if (Clock::now() - pressed > std::chrono::milliseconds(50)) {
                    ++late;
                    lateDamage += (x2 - x1) * (y2 - y1);
                }
                return false;
            },
            false);
        const double cpuBefore = cpuSeconds();
        for (int k = 0; k < kKeys; ++k) {
            pressed = Clock::now();
            kestrova::bench::sendKey(text, GDK_KEY_y);
            for (const int ms : {50, 150, 400}) {
                pumpFor(std::chrono::milliseconds(ms));
                timers->advance(std::chrono::milliseconds(ms));
                settle();
            }
        }
        const double cpu = cpuSeconds() - cpuBefore;
        drawing.disconnect();
        state.counters["damage_px_per_key"] = damage / kKeys;
        state.counters["window_px"] =
            static_cast<double>(window.get_allocated_width()) * window.get_allocated_height();
        state.counters["frames_per_key"] = static_cast<double>(frames) / kKeys;
        state.counters["late_frames_per_key"] = static_cast<double>(late) / kKeys;
        state.counters["late_damage_px_per_key"] = lateDamage / kKeys;
        // The 600 ms wait after each key is idle apart from what the key started.
        state.counters["cpu_ms_per_key"] = cpu * 1000 / kKeys;
        window.remove();
        page.reset();
        settle();
        runUntilComplete(stores.pending->waitFor(id));
    }
}
BENCHMARK(BM_PageKeyDamageShortNote)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
