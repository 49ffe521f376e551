#pragma once
// Start-up marks for scripts/startup-probe: with KESTROVA_STARTUP_PROBE set, the first time the
// home list draws notes is written to stderr as "probe list <µs on CLOCK_MONOTONIC>" (the
// launcher writes "probe map" the same way). Without the variable nothing is connected.

namespace kestrova::home {
class HomeScreen;
}

namespace kestrova::app {

void probeFirstListDraw(home::HomeScreen& screen);

}  // namespace kestrova::app
