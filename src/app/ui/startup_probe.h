#pragma once
// Start-up marks for scripts/startup-probe: with KESTROVA_STARTUP_PROBE set, the first time the
// home list draws notes is written to stderr as "probe list <µs on CLOCK_MONOTONIC>" (the
// launcher writes "probe map" the same way). Without the variable nothing is connected.

namespace kestrova::home {
class HomeScreen;
}

namespace kestrova::app {

void probeFirstListDraw(home::HomeScreen& screen);

// Once the home list has first drawn notes, start-up's reads are in (the database's open and
// upkeep, the lists' queries on the worker threads): a moment later what they freed goes back to
// the system (core/platform/memory_release.h). At 100k notes that was about 40 MB.
void releaseMemoryAfterFirstListDraw(home::HomeScreen& screen);

}  // namespace kestrova::app
