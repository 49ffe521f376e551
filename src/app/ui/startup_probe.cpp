/*
 * Finds the home list's first draw that has entries and ties start-up work to it: a timing line, a
 * delayed release of memory, and work queued in AfterFirstList, which has a timeout in case
 * listDrawn() is never called.
 */
#include "app/ui/startup_probe.h"

#include <glibmm/main.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <utility>

#include <glib.h>

#include "core/platform/memory_release.h"
#include "features/home_screen/widgets/home_screen.h"

namespace kestrova::app {

void onFirstListDraw(home::HomeScreen& screen, std::function<void()> drawn) {
    // Shared with the handler, so that it can disconnect itself from inside the draw.
    auto connection = std::make_shared<sigc::connection>();
    *connection = screen.list().canvas().signal_draw().connect(
        [&screen, connection, drawn = std::move(drawn)](const Cairo::RefPtr<Cairo::Context>&) {
            const auto* data = screen.list().data();
            // A draw before the entries are in doesn't count, and the handler stays connected for
            // the next one.
            if (data == nullptr || data->model.entries.empty()) {
                return false;
            }
            // Disconnected before the call, so a redraw that `drawn` sets off can't call it twice.
            // Returning false lets the list's normal drawing go on.
            connection->disconnect();
            drawn();
            return false;
        },
        false);
}

void probeFirstListDraw(home::HomeScreen& screen) {
    if (std::getenv("KESTROVA_STARTUP_PROBE") == nullptr) {
        return;
    }
    onFirstListDraw(screen, [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Whole microseconds: 12 s and 345678900 ns print as 12345678.
        std::fprintf(stderr, "probe list %lld\n",
                     static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    });
}

AfterFirstList::AfterFirstList(std::chrono::milliseconds latest) {
    timeout_ = Glib::signal_timeout().connect(
        [this] {
            run();
            return false;
        },
        static_cast<unsigned>(latest.count()));
}

AfterFirstList::~AfterFirstList() {
    // Both callbacks capture `this`, so neither may outlive the object. Work still queued is
    // dropped without running.
    timeout_.disconnect();
    idle_.disconnect();
}

void AfterFirstList::add(std::function<void()> work) {
    if (done_) {
        work();
        return;
    }
    work_.push_back(std::move(work));
}

void AfterFirstList::listDrawn() {
    // The list may report several draws; one pending idle call is enough.
    if (done_ || idle_.connected()) {
        return;
    }
    // Below redraw priority: the frame being painted is finished before this work begins.
    idle_ = Glib::signal_idle().connect(
        [this] {
            run();
            return false;
        },
        Glib::PRIORITY_LOW);
}

void AfterFirstList::run() {
    if (done_) {
        return;
    }
    // Set before the work runs, so work that calls add() has its addition run at once and not left
    // in a queue nobody reads again.
    done_ = true;
    timeout_.disconnect();
    idle_.disconnect();
    for (auto& work : std::exchange(work_, {})) {
        work();
    }
}

namespace {

// Time for the rows that came with the first list and the reads around it to be let go.
constexpr guint kReleaseAfterFirstListMs = 1000;

}  // namespace

void releaseMemoryAfterFirstListDraw(home::HomeScreen& screen) {
    onFirstListDraw(screen, [] {
        // The timer captures nothing, so it may fire after the screen is gone.
        g_timeout_add(
            kReleaseAfterFirstListMs,
            [](gpointer) -> gboolean {
                releaseFreedMemory();
                return G_SOURCE_REMOVE;
            },
            nullptr);
    });
}

}  // namespace kestrova::app
