// The colony of Halloween night: a full-window layer that, once a year on 31 October after dusk,
// sends fourteen bats across the window in one 6.5 s flight. It waits while the user types, never
// takes pointer input and is an empty box between flights.
#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/timer_source.h"
#include "features/festive/bat_colony.h"
#include "features/festive/festive_state.h"

namespace kestrova {
class PreferencesStore;
}

#include "features/festive/widgets/toplevel_hooks.h"

namespace kestrova::festive {

struct BatColonyDeps {
    std::function<Festive()> festive;
    FestiveClock clock;  // the local time now
    std::shared_ptr<PreferencesStore> prefs;
    std::shared_ptr<TimerSource> timers;
    // Unset: from the desktop's gtk-enable-animations.
    std::function<bool()> reducedMotion;
    std::function<int(int bound)> randomInt;
    std::function<bool()> dark;
};

// Paints the bats on screen at progress `t` of a flight over a window `width` × `height`, in
// `color` (never the companion's own); the places drawn, in drawing order.
std::vector<ColonyBatPlace> paintColonyFlight(const Cairo::RefPtr<Cairo::Context>& cr,
                                              const std::vector<ColonyBat>& bats, double t,
                                              double width, double height, bool fromLeft,
                                              std::uint32_t color);

class FestiveBatColony : public Gtk::DrawingArea {
  public:
    explicit FestiveBatColony(BatColonyDeps deps);
    ~FestiveBatColony() override;

    // The festive state or date changed: switched off ends the flight, else the schedule runs
    // again.
    void festiveChanged();
    // Flies now when it is a colony day and the user is not typing (the schedule's timer).
    void fly();
    // A key press: the user is busy for the next 6 s.
    void noteKeyPress();

    bool flying() const { return seed_.has_value(); }
    bool scheduled() const { return colonyTimer_.isActive(); }
    std::optional<std::int64_t> seed() const { return seed_; }
    // Draws progress `t` of a flight with `seed` (for screenshots and tests).
    void showAt(double t, std::int64_t seed, bool fromLeft);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    void schedule();
    void endFlight();
    bool reduced() const;
    // The stored year, or none; false when another kind of value is stored under the key.
    bool readFlownYear(std::optional<std::int64_t>& year) const;

    BatColonyDeps deps_;
    TimerSlot colonyTimer_, typingTimer_, endTimer_;
    std::optional<std::int64_t> seed_;
    std::vector<ColonyBat> bats_;
    bool fromLeft_ = true;
    std::int64_t startMs_ = -1;
    std::optional<double> fixedT_;
    guint tick_ = 0;
    // Last: its handlers go first, while everything they reach is still here.
    std::optional<ToplevelHooks> hooks_;
};

}  // namespace kestrova::festive
