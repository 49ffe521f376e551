// Large notes on the note page as the app shows it (a 1280×720 window, the light theme), beside a
// bare GtkTextView holding the same text: a note of one long paragraph of single-newline lines (a
// pasted log), 1 MB or 20 MB, opened, then 12 keys typed into its middle, each followed by its
// draft and save (the manual clock keeps pace: the draft 50 ms, the save 200 ms after the key,
// 600 ms between keys), then the page closed and a short note opened in its place.
// Counters: `cpu_ms_per_key` (the process, every thread), `bare_cpu_ms_per_key` and `ratio`;
// `rss_open_mb` (resident after opening), `rss_keys_mb` (after the keys), `rss_growth_mb`,
// `rss_short_mb` (after the short note replaced it) and `bare_rss_mb` (the bare view's growth for
// the same text). Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "bench_editor_stores.h"
#include "bench_gtk.h"
#include "core/async/main_loop.h"
#include "core/async/manual_timer_source.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace {

using namespace kestrova;
using namespace kestrova::thought_editor;
using Clock = std::chrono::steady_clock;

constexpr int kKeys = 12;

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

void pumpFor(std::chrono::milliseconds span) {
    const auto until = Clock::now() + span;
    while (Clock::now() < until) {
        while (Glib::MainContext::get_default()->iteration(false)) {
        }
        g_usleep(1000);
    }
}

std::string logLines(std::size_t bytes) {
    std::string out;
    out.reserve(bytes + 128);
    for (int i = 0; out.size() < bytes; ++i) {
        out += "01:32:" + std::to_string(i % 60) + " worker-" + std::to_string(i % 16) +
               " INFO request " + std::to_string(i) + " served in " + std::to_string(i * 7 % 900) +
               " ms from the cache of the edge node\n";
    }
    out.pop_back();
    return out;
}

// Puts the caret in the middle line of the view's buffer.
void caretToMiddle(Gtk::TextView& view) {
    auto buffer = view.get_buffer();
    auto at = buffer->get_iter_at_line(buffer->get_line_count() / 2);
    at.forward_to_line_end();
    buffer->place_cursor(at);
}

struct Typed {
    double cpuMsPerKey = 0;
    double residentAfter = 0;
};

template <typename Settle>
Typed typeKeys(Gtk::TextView& view, ManualTimerSource* timers, Settle settle) {
    const double before = cpuSeconds();
    for (int k = 0; k < kKeys; ++k) {
        kestrova::bench::sendKey(view, GDK_KEY_y);
        for (const int ms : {50, 150, 400}) {
            pumpFor(std::chrono::milliseconds(ms));
            if (timers != nullptr) {
                timers->advance(std::chrono::milliseconds(ms));
            }
            settle();
        }
    }
    return {(cpuSeconds() - before) * 1000 / kKeys, residentMb()};
}

void BM_PageKeysInLongNote(benchmark::State& state) {
    if (!kestrova::bench::initThemedGtk(true)) {
        state.SkipWithError("no display");
        return;
    }
    const std::string text = logLines(static_cast<std::size_t>(state.range(0)) * 1024);
    for (auto _ : state) {
        // The bare view first, on the same text, so its pages are counted apart.
        double bareCpu = 0;
        double bareGrowth = 0;
        {
            const double start = residentMb();
            Gtk::Window window;
            window.set_default_size(1280, 720);
            Gtk::ScrolledWindow scroll;
            Gtk::TextView bare;
            bare.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
            bare.get_buffer()->set_text(text);
            scroll.add(bare);
            window.add(scroll);
            window.show_all();
            pumpFor(std::chrono::milliseconds(800));
            bare.grab_focus();
            caretToMiddle(bare);
            pumpFor(std::chrono::milliseconds(300));
            const Typed typed = typeKeys(bare, nullptr, [] {});
            bareCpu = typed.cpuMsPerKey;
            bareGrowth = typed.residentAfter - start;
        }
        pumpFor(std::chrono::milliseconds(300));

        thought_editor::bench::EditorBenchStores stores("page-large");
        const std::int64_t id = runUntilComplete(stores.thoughts->create(text));
        const std::int64_t shortId = runUntilComplete(stores.thoughts->create("Groceries\nmilk"));
        auto timers = std::make_shared<ManualTimerSource>();
        ThoughtEditorServices services = stores.services(timers);
        auto settle = [&] {
            for (int i = 0; i < 6; ++i) {
                runUntilComplete(stores.database->run([](db::Session&) {}));
                while (Glib::MainContext::get_default()->iteration(false)) {
                }
            }
        };
        const double start = residentMb();
        Gtk::Window window;
        window.set_default_size(1280, 720);
        auto page = std::make_unique<view::ThoughtEditorPage>(id, services);
        window.add(*page);
        window.show_all();
        for (int i = 0; i < 20; ++i) {
            settle();
            pumpFor(std::chrono::milliseconds(100));
        }
        const double opened = residentMb();
        view::DocumentView& doc = *page->documentView();
        doc.grab_focus();
        caretToMiddle(doc);
        pumpFor(std::chrono::milliseconds(300));
        const Typed typed = typeKeys(doc, timers.get(), settle);
        timers->advance(std::chrono::seconds(5));
        settle();
        runUntilComplete(stores.pending->waitFor(id));
        window.remove();
        page.reset();
        settle();
        auto shortPage = std::make_unique<view::ThoughtEditorPage>(shortId, services);
        window.add(*shortPage);
        window.show_all();
        for (int i = 0; i < 10; ++i) {
            settle();
            pumpFor(std::chrono::milliseconds(100));
        }
        const double afterShort = residentMb();
        window.remove();
        shortPage.reset();
        settle();

        state.counters["cpu_ms_per_key"] = typed.cpuMsPerKey;
        state.counters["bare_cpu_ms_per_key"] = bareCpu;
        state.counters["ratio"] = typed.cpuMsPerKey / std::max(bareCpu, 0.01);
        state.counters["rss_open_mb"] = opened - start;
        state.counters["rss_keys_mb"] = typed.residentAfter - start;
        state.counters["rss_growth_mb"] = typed.residentAfter - opened;
        state.counters["rss_short_mb"] = afterShort - start;
        state.counters["bare_rss_mb"] = bareGrowth;
    }
}
BENCHMARK(BM_PageKeysInLongNote)
    ->Arg(1024)
    ->Arg(20480)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
