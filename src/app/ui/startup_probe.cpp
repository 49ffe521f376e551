#include "app/ui/startup_probe.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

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

}  // namespace kestrova::app
