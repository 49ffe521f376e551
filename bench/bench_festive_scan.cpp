// One obstacle scan of the home screen (the controls the cat keeps clear of), over the home
// screen with 10 000 notes in 200 folders shown in a 1280 × 800 window, beside a bare walk of the
// same widget tree that only counts the widgets. Goal: one scan ≤ 1 ms. Needs a display.
#include <benchmark/benchmark.h>
#include <gtkmm/window.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench_gtk.h"
#include "core/async/run_until_complete.h"
#include "core/state/provider_container.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/database_provider.h"
#include "features/festive/widgets/cat_obstacles.h"
#include "features/home_screen/widgets/home_screen.h"
#include "home_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace kestrova;

// Owns a home screen on a real database file, from opening it to closing it. The constructor
// returns only after the list has loaded or 30 s have passed.
struct ShownHome {
    explicit ShownHome(const fs::path& file) {
        database = std::make_shared<db::AppDatabase>(file.string());
        db::installSchemaCreation(*database);
        // The override captures its own shared pointer, so the provider does not depend on this
        // struct's member.
        auto held = database;
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWith([held](Ref&) { return held; })});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 800);
        screen = std::make_unique<home::HomeScreen>(*container, home::HomeHost{});
        window->add(*screen);
        window->show_all();
        const auto until = Clock::now() + std::chrono::seconds(30);
        // Without entries the tree would lack the note rows, and both the walk and the scan would
        // measure a nearly empty screen.
        while (Clock::now() < until &&
               !(screen->list().data() && !screen->list().data()->model.entries.empty())) {
            Glib::MainContext::get_default()->iteration(true);
        }
        bench::drainMainLoop();
    }
    // Order matters: the screen was built on the container, so it goes first. The drain then lets
    // pending main loop work run while the container still exists, and the database closes last,
    // once the container is gone.
    ~ShownHome() {
        window->remove();
        screen.reset();
        window.reset();
        bench::drainMainLoop();
        container.reset();
        runUntilComplete(database->close());
    }

    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<home::HomeScreen> screen;
};

// Counts the widget itself plus its whole subtree: a window holding a box with two empty labels
// gives 4.
int countWidgets(GtkWidget* widget) {
    int n = 1;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* l = children; l != nullptr; l = l->next) {
            n += countWidgets(GTK_WIDGET(l->data));
        }
        // GTK hands over the list but not the widgets in it, so only the list is freed.
        g_list_free(children);
    }
    return n;
}

void BM_ObstacleScanHome(benchmark::State& state) {
    if (!bench::initThemedGtk()) {
        state.SkipWithError("no display");
        return;
    }
    // Built before the loop, so loading the notes is not timed, and both arguments use the same
    // fixture sizes.
    ShownHome home(fixtures::sharedHomeFixtureFile({10000, 200}));
    std::size_t found = 0;
    int widgets = 0;
    for (auto _ : state) {
        // Argument 0 walks from the window, argument 1 scans from the home screen inside it.
        if (state.range(0) == 0) {
            widgets = countWidgets(GTK_WIDGET(home.window->gobj()));
            benchmark::DoNotOptimize(widgets);
        } else {
            found = festive::scanCatObstacles(*home.screen).size();
            benchmark::DoNotOptimize(found);
        }
    }
    // The counter and label follow the argument, so each run reports only the number it produced,
    // from its last iteration.
    if (state.range(0) == 0) {
        state.counters["widgets"] = widgets;
        state.SetLabel("bare walk");
    } else {
        state.counters["obstacles"] = static_cast<double>(found);
        state.SetLabel("obstacle scan");
    }
}
BENCHMARK(BM_ObstacleScanHome)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
