#include "app/ui/startup_probe.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <glib.h>

#include "core/platform/memory_release.h"
#include "features/home_screen/widgets/home_screen.h"

namespace kestrova::app {

void probeFirstListDraw(home::HomeScreen& screen) {
    if (std::getenv("KESTROVA_STARTUP_PROBE") == nullptr) {
        return;
    }
    auto reported = std::make_shared<bool>(false);
    screen.list().canvas().signal_draw().connect(
        [&screen, reported](const Cairo::RefPtr<Cairo::Context>&) {
            const auto* data = screen.list().data();
            if (*reported || data == nullptr || data->model.entries.empty()) {
                return false;
            }
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "probe list %lld\n",
                         static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
            *reported = true;
            return false;
        },
        false);
}

namespace {

// Time for the rows that came with the first list and the reads around it to be let go.
constexpr guint kReleaseAfterFirstListMs = 1000;

}  // namespace

void releaseMemoryAfterFirstListDraw(home::HomeScreen& screen) {
    auto connection = std::make_shared<sigc::connection>();
    *connection = screen.list().canvas().signal_draw().connect(
        [&screen, connection](const Cairo::RefPtr<Cairo::Context>&) {
            const auto* data = screen.list().data();
            if (data == nullptr || data->model.entries.empty()) {
                return false;
            }
            connection->disconnect();
            g_timeout_add(
                kReleaseAfterFirstListMs,
                [](gpointer) -> gboolean {
                    releaseFreedMemory();
                    return G_SOURCE_REMOVE;
                },
                nullptr);
            return false;
        },
        false);
}

}  // namespace kestrova::app
