#pragma once
// The home list's first frame with notes, which start-up works towards. With
// KESTROVA_STARTUP_PROBE set, that moment is written to stderr as "probe list <µs on
// CLOCK_MONOTONIC>" for scripts/startup-probe (the launcher writes "probe map" the same way);
// without the variable nothing is connected for it. `AfterFirstList` holds the start work the
// first list frame does not wait for.

#include <chrono>
#include <functional>
#include <vector>

#include <sigc++/connection.h>

namespace kestrova::home {
class HomeScreen;
}

namespace kestrova::app {

void probeFirstListDraw(home::HomeScreen& screen);

// Calls `drawn` once, on the first draw of the home list that shows notes (or the empty list's
// entries).
void onFirstListDraw(home::HomeScreen& screen, std::function<void()> drawn);

// Work that runs once, after the frame in which the home list first drew, or `latest` after it
// was made when the home does not show first (another route restored, the list never drawn).
class AfterFirstList {
  public:
    explicit AfterFirstList(std::chrono::milliseconds latest);
    ~AfterFirstList();
    AfterFirstList(const AfterFirstList&) = delete;
    AfterFirstList& operator=(const AfterFirstList&) = delete;

    // Runs at once once the moment has passed.
    void add(std::function<void()> work);
    // The list drew: the work runs when the main loop is next idle, after that frame.
    void listDrawn();

  private:
    void run();
    std::vector<std::function<void()>> work_;
    bool done_ = false;
    sigc::connection timeout_;
    sigc::connection idle_;
};

// Once the home list has first drawn notes, start-up's reads are in (the database's open and
// upkeep, the lists' queries on the worker threads): a moment later what they freed goes back to
// the system (core/platform/memory_release.h). At 100k notes that was about 40 MB.
void releaseMemoryAfterFirstListDraw(home::HomeScreen& screen);

}  // namespace kestrova::app
