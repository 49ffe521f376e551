// Reopening a long note at start: the composed app on a profile whose home workspace kept the
// note's tab, as after a restart. The longest main-loop stall, probed every 5 ms, from the app's
// composition (its construction is reported on its own) until the note is in the buffer and drawn.
// A first start in the same profile (its own process) makes the note and opens it, so its stored
// forms are as an edited note's. Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/router/app_router.h"
#include "app/router/route_restoration.h"
#include "app/ui/main_app.h"
#include "bench_gtk.h"
#include "bench_stall.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "db/app_database.h"
#include "db/database_provider.h"
#include "features/home_screen/providers/editor_workspace_provider.h"
#include "features/home_screen/services/editor_workspace_notifier.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/thoughts_repository.h"

namespace {

using namespace kestrova;
using Clock = std::chrono::steady_clock;
using thought_editor::view::DocumentView;
using thought_editor::view::ThoughtEditorPage;

// The profile's folder, set before anything reads the user's data folder.
const std::filesystem::path& profile() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("kestrova-bench-reopen-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        ::setenv("XDG_DATA_HOME", d.c_str(), 1);
        return d;
    }();
    return dir;
}

void forEachWidget(GtkWidget* widget, const std::function<void(GtkWidget*)>& visit) {
    visit(widget);
    if (GTK_IS_CONTAINER(widget)) {
        std::vector<GtkWidget*> children;
        gtk_container_forall(
            GTK_CONTAINER(widget),
            +[](GtkWidget* child, gpointer out) {
                static_cast<std::vector<GtkWidget*>*>(out)->push_back(child);
            },
            &children);
        for (GtkWidget* child : children) {
            forEachWidget(child, visit);
        }
    }
}

// The shown view of the note's page in `window`, or null.
DocumentView* shownNoteView(Gtk::Window& window) {
    DocumentView* found = nullptr;
    forEachWidget(GTK_WIDGET(window.gobj()), [&found](GtkWidget* w) {
        if (found != nullptr) {
            return;
        }
        auto* page = dynamic_cast<ThoughtEditorPage*>(Glib::wrap(w));
        if (page != nullptr && page->documentView() != nullptr &&
            page->documentView()->get_mapped()) {
            found = page->documentView();
        }
    });
    return found;
}

bool fullyLoaded(DocumentView& view) {
    return !view.binding().loading() &&
           view.get_buffer()->get_line_count() >= static_cast<int>(view.editor().document().size());
}

// Runs the loop until `until` holds or `seconds` passed.
bool runUntil(const std::function<bool()>& until, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!until() && Clock::now() < deadline) {
        Glib::MainContext::get_default()->iteration(false);
        if (!until()) {
            ::usleep(1000);
        }
    }
    return until();
}

void untilDrawn(Gtk::Widget& widget) {
    bool drawn = false;
    auto c = widget.signal_draw().connect(
        [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        },
        true);
    widget.queue_draw();
    runUntil([&drawn] { return drawn; }, 60);
    c.disconnect();
}

struct ShownApp {
    Gtk::Window window;
    std::unique_ptr<app::MainApp> app;

    void compose() {
        window.set_default_size(1280, 800);
        app =
            std::make_unique<app::MainApp>(design::ThemeStartupSnapshot{}, window.gobj(), nullptr);
        window.add(*Glib::wrap(app->rootWidget()));
        window.show_all();
    }
    // Every write reached the database, the window goes, then the app.
    void close() {
        runUntilComplete(app->container().read(databaseProvider)->customSelect("SELECT 1"));
        appRouter().go("/");
        bench::drainMainLoop();
        window.remove();
        app.reset();
        bench::drainMainLoop();
    }
};

std::string longNoteText(int lines) {
    std::string text = "Long note\n";
    for (int i = 0; i < lines; ++i) {
        text += "pasted line " + std::to_string(i) + " with some words\n\n";
    }
    return text;
}

// The first start: the note made and opened in the home workspace's tab, left for the next.
bool firstStart(int lines) {
    ShownApp first;
    first.compose();
    const std::int64_t id = runUntilComplete(first.app->container()
                                                 .read(notes::thoughtsRepositoryProvider)
                                                 ->create(longNoteText(lines)));
    first.app->container().read(notes::editorWorkspaceProvider)->openInNewPane(id);
    DocumentView* view = nullptr;
    const bool shown = runUntil(
        [&] {
            view = shownNoteView(first.window);
            return view != nullptr && fullyLoaded(*view);
        },
        600);
    runUntil([] { return false; }, 2);  // the stored forms' upgrade and the scroll offset
    first.close();
    return shown;
}

bool startApp() {
    if (!bench::initPlainGtk()) {
        return false;
    }
    bindMainContext();
    if (!hasAppRouter()) {
        configureAppRouter(AppRouteRestorePlan{});
    }
    appRouter().go("/");
    return true;
}

// The first start runs in a process of its own, as it would have before a restart: what it
// freed on quitting is not in the measured start's heap.
bool firstStartInChild(int lines) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(startApp() && firstStart(lines) ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void BM_ReopenLongNoteWithItsTab(benchmark::State& state) {
    profile();
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    static const bool made = firstStartInChild(static_cast<int>(state.range(0)));
    if (!made || !startApp()) {
        state.SkipWithError("the first start did not show the note");
        return;
    }
    for (auto _ : state) {
        ShownApp next;
        kestrova::bench::StallProbe probe;
        const auto start = Clock::now();
        next.compose();
        state.counters["compose_ms"] =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        probe.restart();
        DocumentView* view = nullptr;
        const bool shown = runUntil(
            [&] {
                view = shownNoteView(next.window);
                return view != nullptr && fullyLoaded(*view);
            },
            600);
        if (shown) {
            untilDrawn(*view);
        }
        state.counters["total_s"] = std::chrono::duration<double>(Clock::now() - start).count();
        probe.stop();
        if (!shown) {
            state.SkipWithError("the restored tab did not show the note");
        }
        probe.report(state);
        next.close();
    }
}
// One start per process (run the program again for more): a second in the same process would
// follow the first one's teardown, which no restart does.
BENCHMARK(BM_ReopenLongNoteWithItsTab)->Arg(200000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
