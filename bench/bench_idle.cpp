// An idle window: the home screen with 10 000 notes in 200 folders, shown and settled, then left
// alone for a while (KESTROVA_IDLE_SECONDS, 30 by default) with animations on and the caret's
// blink off, beside a bare GTK window with a label over the same time. Reported: the share of one
// core the process used (utime + stime from /proc/self/stat) and the main loop's wake-ups per
// second. Idle should mean no wake-ups at all. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench_gtk.h"
#include "core/async/run_until_complete.h"
#include "core/state/provider_container.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/database_provider.h"
#include "design/widgets/theme_runtime.h"
#include "features/constellation_graph/providers/constellation_providers.h"
#include "features/constellation_graph/widgets/constellation_backdrop.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/home_screen/widgets/star_map_launcher.h"
#include "home_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace kestrova;

bool initGtk() {
    setenv("GDK_GL", "disable", 0);
    if (!bench::initThemedGtk()) {
        return false;
    }
    // As a user's desktop has it, but with the caret's blink off (that one wakes by design).
    auto settings = Gtk::Settings::get_default();
    settings->property_gtk_enable_animations() = true;
    settings->property_gtk_cursor_blink() = false;
    return true;
}

std::chrono::seconds idleSpan() {
    const char* value = std::getenv("KESTROVA_IDLE_SECONDS");
    const int seconds = value != nullptr ? std::atoi(value) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 30);
}

// CPU seconds this process has used (user + system).
double cpuSeconds() {
    std::ifstream in("/proc/self/stat");
    std::string line;
    std::getline(in, line);
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i) {
        if (i == 12) {
            utime = std::stoull(field);
        } else if (i == 13) {
            stime = std::stoull(field);
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void settle(std::chrono::seconds span) {
    const auto until = Clock::now() + span;
    while (Clock::now() < until) {
        while (Glib::MainContext::get_default()->iteration(false)) {
        }
        g_usleep(20000);
    }
}

// Lets the main loop run on its own for the span: blocking iterations, each one a wake-up.
void measureIdle(benchmark::State& state) {
    const auto span = idleSpan();
    auto context = Glib::MainContext::get_default();
    // Returns at the span's end even when nothing else wakes the loop.
    bool over = false;
    auto stop = Glib::signal_timeout().connect_seconds(
        [&over] {
            over = true;
            return false;
        },
        static_cast<unsigned>(span.count()));
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();
    long wakeups = 0;
    while (!over) {
        context->iteration(true);
        ++wakeups;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuBefore;
    stop.disconnect();
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["wakeups_per_s"] = static_cast<double>(wakeups - 1) / wall;
    state.SetIterationTime(wall);
}

void BM_IdleBareWindow(benchmark::State& state) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        Gtk::Window window;
        window.set_default_size(1280, 800);
        Gtk::Label label("Idle");
        window.add(label);
        window.show_all();
        settle(std::chrono::seconds(2));
        measureIdle(state);
    }
    state.SetLabel("bare GTK window");
}
BENCHMARK(BM_IdleBareWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The star map's passive copy under the start pane, as the app's wiring places it.
class BackdropPiece final : public home::StarMapBackdropPiece {
  public:
    explicit BackdropPiece(ProviderContainer& container) : backdrop_(container) {}
    Gtk::Widget& widget() override { return backdrop_; }
    void setLaunching(bool launching) override { backdrop_.setLaunching(launching); }

  private:
    constellation::ConstellationBackdrop backdrop_;
};

void idleHomeScreen(benchmark::State& state, bool starMap) {
    if (!initGtk()) {
        state.SkipWithError("no display");
        return;
    }
    const fs::path file = fixtures::sharedHomeFixtureFile({10000, 200});
    design::ThemeRuntime::instance().apply(
        starMap ? design::AppThemeMode::softDark : design::AppThemeMode::softWhite, false);
    for (auto _ : state) {
        auto database = std::make_shared<db::AppDatabase>(file.string());
        db::installSchemaCreation(*database);
        auto held = database;
        auto container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWith([held](Ref&) { return held; })});
        if (starMap) {
            container->notifier(constellation::starMapSwitchesProvider)->set({true, true});
            home::StarMapPieces pieces;
            auto* c = container.get();
            pieces.backdrop = [c] { return std::make_unique<BackdropPiece>(*c); };
            container->notifier(home::starMapPiecesProvider)->set(std::move(pieces));
        }
        auto window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 800);
        auto screen = std::make_unique<home::HomeScreen>(*container, home::HomeHost{});
        window->add(*screen);
        window->show_all();
        // The user's window, in the foreground: the star map's clock runs only in an active one.
        window->present();
        // The list, the folder rows built in idle steps and the first saves all done.
        settle(std::chrono::seconds(5));
        measureIdle(state);
        window->remove();
        screen.reset();
        window.reset();
        settle(std::chrono::seconds(1));
        container.reset();
        runUntilComplete(database->close());
    }
    state.SetLabel(starMap ? "home screen, 10k notes, 200 folders, star map backdrop (dark)"
                           : "home screen, 10k notes, 200 folders");
}

void BM_IdleHomeScreen(benchmark::State& state) {
    idleHomeScreen(state, false);
}
BENCHMARK(BM_IdleHomeScreen)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_IdleHomeScreenStarMapBackdrop(benchmark::State& state) {
    idleHomeScreen(state, true);
}
BENCHMARK(BM_IdleHomeScreenStarMapBackdrop)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
