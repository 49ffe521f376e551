/*
 * Paints the Halloween sky from the star map's own frame and times the pumpkin's show. Each paint
 * copies the frame's nodes, edges and camera into plain inputs, keeps what it saw, and places the
 * ghosts. Taps are tested against those placed ghosts, and a midnight timer may launch the pumpkin
 * from the last frame seen.
 */
#include "app/ui/festive_sky_layer.h"

#include <glib.h>

#include <algorithm>

#include "features/festive/widgets/halloween_sky_painter.h"

namespace kestrova::app {

namespace {

// Six seconds: the time in which the pumpkin's value climbs from 0 to 1.
constexpr std::int64_t kPumpkinMicros = 6'000'000;

}  // namespace

FestiveSkyLayer::FestiveSkyLayer(FestiveSkyDeps deps, bool passive)
    : deps_(std::move(deps)), passive_(passive) {
    // maybeLaunch and launch dereference the record unchecked, so a layer given none makes its
    // own.
    if (!deps_.pumpkinShows) {
        deps_.pumpkinShows = std::make_shared<festive::PumpkinShowRecord>();
    }
}

std::int64_t FestiveSkyLayer::micros() const {
    return deps_.monotonicMicros ? deps_.monotonicMicros() : g_get_monotonic_time();
}

double FestiveSkyLayer::pumpkinValue() const {
    if (pumpkinStartUs_ < 0) {
        return 0;
    }
    // 1.5 s after the launch this gives 1'500'000 / 6'000'000 = 0.25. From 6 s on it is 0 again,
    // so a finished show reads as at rest although the start time is kept.
    const double v = static_cast<double>(micros() - pumpkinStartUs_) / kPumpkinMicros;
    return v >= 1 ? 0 : std::max(0.0, v);
}

bool FestiveSkyLayer::active() const {
    const festive::Festive f = deps_.festive();
    // A pumpkin already under way keeps the layer active until its show ends, even if the festive
    // layer is switched off meanwhile.
    return (f.enabled && f.isActive(festive::kHalloween)) || pumpkinValue() > 0;
}

void FestiveSkyLayer::maybeLaunch() {
    const bool reduced = deps_.reducedMotion && deps_.reducedMotion();
    const festive::Festive f = deps_.festive();
    const festive::FestiveDateTime now = deps_.clock();
    const festive::PumpkinDecision d = festive::decidePumpkin(
        *deps_.pumpkinShows, now, f.enabled && f.isActive(festive::kHalloween), reduced);
    if (d.launchNow) {
        launch(festive::festiveMidnight(now));
    }
    // Dropped even when nothing new is armed, so an earlier decision's timer cannot launch after
    // this one.
    midnight_.cancel();
    if (d.armForTomorrowMs && deps_.timers) {
        // Fixed when the timer is armed: the show is recorded under that day however late the
        // callback runs.
        const festive::FestiveDateTime tomorrow = festive::festiveNextMidnight(now);
        midnight_.start(
            deps_.timers->oneShot(std::chrono::milliseconds(*d.armForTomorrowMs), [this, tomorrow] {
                midnight_.clear();
                launch(tomorrow);
            }));
    }
}

void FestiveSkyLayer::launch(const festive::FestiveDateTime& day) {
    deps_.pumpkinShows->lastShow = day;
    if (!seen_) {
        return;
    }
    anchors_ = festive::pumpkinAnchors(seen_->nodes, seen_->middle, day.year);
    pumpkinStartUs_ = micros();
}

void FestiveSkyLayer::paint(const Cairo::RefPtr<Cairo::Context>& cr,
                            const constellation::SkyLayerFrame& frame) {
    const festive::Festive f = deps_.festive();
    festive::HalloweenSkyInputs in;
    in.camera = {frame.camera.scale, frame.camera.tx, frame.camera.ty};
    in.clockSeconds = frame.clock;
    in.viewWidth = frame.view.width;
    in.viewHeight = frame.view.height;
    for (const auto& e : frame.snapshot.edges) {
        in.links.emplace_back(e.from, e.to);
    }
    for (const auto& n : frame.snapshot.nodes) {
        in.folderOfNote.emplace(n.id, n.riverId);
    }
    for (const auto& [id, p] : frame.layout.positions()) {
        in.nodePositions.emplace(id, festive::SkyPoint{p.x, p.y});
    }
    // Must be set before maybeLaunch below, because launch takes the pumpkin's anchors from it.
    seen_ =
        Seen{in.nodePositions, in.camera.toScene({frame.view.width / 2, frame.view.height / 2})};
    // The first frame, and every switch of the festive layer, may bring the pumpkin out.
    if (!lastEnabled_ || *lastEnabled_ != f.enabled) {
        lastEnabled_ = f.enabled;
        maybeLaunch();
    }
    in.ghostsActive = f.enabled && f.isActive(festive::kHalloween, festive::FestivePhase::peak);
    // Outside the peak the list stays empty, so handleTap finds no ghost either.
    placed_.clear();
    if (in.ghostsActive && deps_.ghosts) {
        const constellation::Point centre = frame.layout.ringCentre();
        const double radius = std::max(frame.layout.ringRadiusX(), frame.layout.ringRadiusY());
        for (const festive::HalloweenGhost& g : deps_.ghosts()) {
            // Stays empty for a ghost without a folder, or whose folder has no centre in this
            // layout; ghostPosition then has only the ring to go by.
            std::optional<festive::SkyPoint> star;
            if (g.riverId) {
                if (const auto c = frame.layout.folderCentre(*g.riverId)) {
                    star = festive::SkyPoint{c->x, c->y};
                }
            }
            placed_.push_back(
                {g, festive::ghostPosition(g.id, star, {centre.x, centre.y}, radius)});
        }
    }
    in.ghosts = placed_;
    in.pumpkinValue = pumpkinValue();
    in.anchors = anchors_;
    festive::paintHalloweenSky(cr, in);
}

bool FestiveSkyLayer::handleTap(constellation::Point world, double scale) {
    if (passive_) {
        return false;
    }
    return festive::handleGhostTap(placed_, {world.x, world.y}, scale, deps_.taps);
}

constellation::ConstellationSkyLayerFactory festiveSkyLayerFactory(FestiveSkyDeps deps) {
    // Each layer gets a copy of the ports, but a pumpkin record set in them is shared by all those
    // copies.
    return [deps = std::move(deps)](bool passive) {
        return std::make_unique<FestiveSkyLayer>(deps, passive);
    };
}

}  // namespace kestrova::app
