// The home screen with 10 000 notes in 200 folders: the first drawn frame of the list from an
// unopened database (beside the same start on an empty profile), scrolling the list from end to
// end with the time of every frame (p95 reported), and the resident memory once it shows.
// Needs a display: run under xvfb-run (make bench does not start one).
#include <benchmark/benchmark.h>
#include <gtkmm/main.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench_gtk.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/state/provider_container.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/database_provider.h"
#include "design/widgets/theme_runtime.h"
#include "features/festive/widgets/cat_obstacles.h"
#include "features/home_screen/logic/note_list_model.h"
#include "features/home_screen/widgets/home_screen.h"
#include "home_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace kestrova;

bool initGtk() {
    // As the app starts: no GL (GTK would load the GL driver and its compiler for nothing).
    setenv("GDK_GL", "disable", 0);
    return bench::initThemedGtk();
}

void iterate() {
    while (Glib::MainContext::get_default()->iteration(false)) {
    }
}

// A home screen over a database file, shown in a window until its list has drawn its notes.
struct ShownHome {
    explicit ShownHome(const fs::path& file, bool expectNotes) {
        database = std::make_shared<db::AppDatabase>(file.string());
        db::installSchemaCreation(*database);
        auto held = database;
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWith([held](Ref&) { return held; })});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 800);
        screen = std::make_unique<home::HomeScreen>(*container, home::HomeHost{});
        drawn = screen->list().canvas().signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>&) {
                const auto* data = screen->list().data();
                listDrawn = listDrawn || (data != nullptr && !data->model.entries.empty());
                return false;
            },
            false);
        window->add(*screen);
        window->show_all();
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < until &&
               !(expectNotes ? listDrawn : screen->mainState() == "content")) {
            Glib::MainContext::get_default()->iteration(true);
        }
    }
    ~ShownHome() {
        drawn.disconnect();
        window->remove();
        screen.reset();
        window.reset();
        iterate();
        container.reset();
        runUntilComplete(database->close());
    }

    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<home::HomeScreen> screen;
    sigc::connection drawn;
    bool listDrawn = false;
};

void BM_HomeFirstFrame(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const bool empty = state.range(0) == 0;
    const fs::path file = empty ? fixtures::sharedHomeFixtureFile({0, 0})
                                : fixtures::sharedHomeFixtureFile({10000, 200});
    for (auto _ : state) {
        const auto start = Clock::now();
        ShownHome home(file, !empty);
        const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
    }
    state.SetLabel(empty ? "empty profile" : "10k notes, 200 folders");
}
BENCHMARK(BM_HomeFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_HomeScrollEndToEnd(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const fs::path file = fixtures::sharedHomeFixtureFile({10000, 200});
    ShownHome home(file, true);
    home::NoteListView& list = home.screen->list();
    // Each frame is painted into an image the size of the list, as the window would be.
    Gtk::Widget& canvas = list.canvas();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, canvas.get_allocated_width(),
                                               canvas.get_allocated_height());
    std::vector<double> frames;
    for (auto _ : state) {
        frames.clear();
        list.scrollTo(0);
        iterate();
        const double end = list.contentHeight();
        for (double y = 0; y <= end; y += 240) {  // a fast fling: about a third of a page a frame
            const auto start = Clock::now();
            list.scrollTo(y);
            auto cr = Cairo::Context::create(surface);
            gtk_widget_draw(GTK_WIDGET(canvas.gobj()), cr->cobj());
            surface->flush();
            frames.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    std::sort(frames.begin(), frames.end());
    const auto at = [&frames](double q) {
        return frames.empty() ? 0.0 : frames[static_cast<std::size_t>(q * (frames.size() - 1))];
    };
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["p50_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["max_ms"] = frames.empty() ? 0.0 : frames.back();
}
BENCHMARK(BM_HomeScrollEndToEnd)->Iterations(3)->Unit(benchmark::kMillisecond);

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

void BM_HomeResidentMemory(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const fs::path file = fixtures::sharedHomeFixtureFile({10000, 200});
    double before = residentMegabytes();
    double shown = before;
    for (auto _ : state) {
        ShownHome home(file, true);
        shown = residentMegabytes();
    }
    state.counters["rss_mb"] = shown;
    state.counters["home_mb"] = shown - before;
}
BENCHMARK(BM_HomeResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// One scan of the shown home screen for the controls the festive cat keeps clear of (the cat
// runs it on arrival and once a second while it stays).
void BM_HomeCatObstacleScan(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    ShownHome home(fixtures::sharedHomeFixtureFile({10000, 200}), true);
    std::size_t found = 0;
    for (auto _ : state) {
        found = festive::scanCatObstacles(*home.screen).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["controls"] = static_cast<double>(found);
}
BENCHMARK(BM_HomeCatObstacleScan)->Unit(benchmark::kMicrosecond);

// The list's composition alone (no widgets, no database): 3 334 notes of this year, one every
// 2.6 hours back from now, so most rows fall under a month's header. Every refresh of the home
// list (after each save of a note) composes the whole list again, labelling each row's section.
void BM_ComposeNoteList(benchmark::State& state) {
    const DateTime now = DateTime::localFrom(2026, 12, 28, 12, 0);
    std::vector<db::Thought> notes(3334);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        notes[i].id = static_cast<std::int64_t>(i) + 1;
        notes[i].createdAt = now.subtract(std::chrono::minutes(157) * static_cast<int>(i));
    }
    kestrova::home::NoteListInput input;
    input.notes = &notes;
    input.now = now;
    std::size_t entries = 0;
    for (auto _ : state) {
        const auto model = kestrova::home::composeNoteList(input);
        entries = model.entries.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ComposeNoteList)->Unit(benchmark::kMicrosecond);

}  // namespace
