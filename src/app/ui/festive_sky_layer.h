// The Halloween sky as the star map's festive layer: drawn inside the map's canvas with the map's
// camera and clock, it is offered the map's taps first (a ghost offers to restore its note).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/timer_source.h"
#include "features/constellation_graph/widgets/constellation_sky_layer.h"
#include "features/festive/festive_state.h"
#include "features/festive/halloween_sky.h"

namespace kestrova::app {

struct FestiveSkyDeps {
    std::function<festive::Festive()> festive;
    festive::FestiveClock clock;
    // The latest archived notes that float as ghosts (empty until the first read).
    std::function<std::vector<festive::HalloweenGhost>()> ghosts;
    festive::GhostTapPorts taps;
    // One record for the whole process: the pumpkin shows once a day whichever map is open.
    std::shared_ptr<festive::PumpkinShowRecord> pumpkinShows;
    std::shared_ptr<TimerSource> timers;
    std::function<bool()> reducedMotion;
    // Monotonic microseconds; unset: GLib's clock.
    std::function<std::int64_t()> monotonicMicros;
};

class FestiveSkyLayer final : public constellation::ConstellationSkyLayer {
  public:
    FestiveSkyLayer(FestiveSkyDeps deps, bool passive);

    bool active() const override;
    void paint(const Cairo::RefPtr<Cairo::Context>& cr,
               const constellation::SkyLayerFrame& frame) override;
    bool handleTap(constellation::Point world, double scale) override;

    // The pumpkin's controller value now (0 at rest).
    double pumpkinValue() const;
    const std::vector<festive::PlacedGhost>& placedGhosts() const { return placed_; }

  private:
    struct Seen {
        std::map<std::int64_t, festive::SkyPoint> nodes;
        festive::SkyPoint middle;
    };
    void maybeLaunch();
    void launch(const festive::FestiveDateTime& day);
    std::int64_t micros() const;

    FestiveSkyDeps deps_;
    bool passive_;
    std::optional<Seen> seen_;  // what the last frame showed
    std::vector<festive::PlacedGhost> placed_;
    std::vector<festive::SkyPoint> anchors_;
    std::int64_t pumpkinStartUs_ = -1;
    std::optional<bool> lastEnabled_;
    TimerSlot midnight_;
};

// The star map's factory for this layer.
constellation::ConstellationSkyLayerFactory festiveSkyLayerFactory(FestiveSkyDeps deps);

}  // namespace kestrova::app
