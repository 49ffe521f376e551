// On a Friday the 13th a black cat walks once across the window: in from the left on the floor
// line (or on the nap spot a view offers), a sit with a slow blink in the middle, out at the
// right; at most once a calendar day, 20 to 60 s after the layer is ready and never while the
// user types. The layer never takes pointer input.
#pragma once

#include <optional>

#include <gtkmm/drawingarea.h>

#include <functional>
#include <memory>

#include "core/async/timer_source.h"
#include "features/festive/festive_state.h"

namespace kestrova {
class PreferencesStore;
}

#include "features/festive/widgets/toplevel_hooks.h"

namespace kestrova::festive {

inline constexpr std::string_view kBlackCatCrossedKey = "festive_black_cat_crossed_v1";

struct BlackCatCrossingDeps {
    std::function<Festive()> festive;
    std::function<FestiveDateTime()> today;
    std::shared_ptr<PreferencesStore> prefs;
    std::shared_ptr<TimerSource> timers;
    std::function<bool()> reducedMotion;
    std::function<int(int bound)> randomInt;
    bool dark = false;
};

class FestiveBlackCatCrossing : public Gtk::DrawingArea {
  public:
    explicit FestiveBlackCatCrossing(BlackCatCrossingDeps deps);
    ~FestiveBlackCatCrossing() override;

    // Runs the schedule again (the festive state or the date changed).
    void scheduleCrossing();
    // Crosses now when eligible (the schedule's timer calls it).
    void cross();
    bool crossing() const { return startMs_ >= 0; }
    bool scheduled() const { return crossTimer_.isActive(); }
    // A key press: the user is busy for the next 6 s.
    void noteKeyPress();
    // Shows the frame `seconds` into a crossing (for screenshots).
    void showAt(double seconds);
    // The line the cat walks on: the top of the visible nap spot, else the window's floor.
    double feetY();

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_realize() override;

  private:
    bool eligible() const;

    BlackCatCrossingDeps deps_;
    TimerSlot crossTimer_, typingTimer_, endTimer_;
    std::int64_t startMs_ = -1;
    std::int64_t durationMs_ = 0;
    std::optional<double> fixedSeconds_;
    guint tick_ = 0;
    // Last: its handlers go first, while everything they reach is still here.
    std::optional<ToplevelHooks> hooks_;
};

}  // namespace kestrova::festive
