#include "features/festive/widgets/festive_bat_colony.h"

#include "core/prefs/preferences_store.h"
#include "features/festive/bat_sightings.h"
#include "features/festive/companion_rules.h"
#include "features/festive/widgets/bat_figures.h"
#include "features/festive/widgets/festive_bat_host.h"

namespace kestrova::festive {

namespace {

// The key is never consumed and never kept: it only marks the user as busy.
gboolean onColonyKey(GtkWidget*, GdkEventKey* event, gpointer self) {
    if (event->type == GDK_KEY_PRESS) {
        static_cast<FestiveBatColony*>(self)->noteKeyPress();
    }
    return FALSE;
}

}  // namespace

std::vector<ColonyBatPlace> paintColonyFlight(const Cairo::RefPtr<Cairo::Context>& cr,
                                              const std::vector<ColonyBat>& bats, double t,
                                              double width, double height, bool fromLeft,
                                              std::uint32_t color) {
    auto places = colonyFlightFrame(bats, t, width, height, fromLeft);
    FlyingBatPainter painter;
    for (const ColonyBatPlace& p : places) {
        painter.flap = p.flap;
        // The figure is one fill (wings, body and ears as one path), so a translucent colour
        // looks as a faded group would, without a group's offscreen surface per bat.
        painter.color = design::withOpacity(color, p.opacity);
        cr->save();
        cr->translate(p.cx - p.width / 2, p.cy - p.height / 2);
        painter.paint(cr, p.width, p.height);
        cr->restore();
    }
    return places;
}

FestiveBatColony::FestiveBatColony(BatColonyDeps deps) : deps_(std::move(deps)) {
    // Only drawn: without a window of its own the layer takes no pointer event.
    set_has_window(false);
    set_hexpand(true);
    set_vexpand(true);
    hooks_.emplace(*this, [this](GtkWidget* window) {
        return std::vector<gulong>{
            g_signal_connect(window, "key-press-event", G_CALLBACK(onColonyKey), this)};
    });
    colonyTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(0), [this] {
        colonyTimer_.clear();
        schedule();
    }));
}

FestiveBatColony::~FestiveBatColony() {
    hooks_.reset();
    if (tick_ != 0) {
        remove_tick_callback(tick_);
    }
    if (flying()) {
        BatSightings::instance().position.reset();
    }
}

bool FestiveBatColony::reduced() const {
    return deps_.reducedMotion ? deps_.reducedMotion() : festiveReducedMotion();
}

void FestiveBatColony::noteKeyPress() {
    typingTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(kTypingBusyMs),
                                             [this] { typingTimer_.clear(); }));
}

bool FestiveBatColony::readFlownYear(std::optional<std::int64_t>& year) const {
    year = deps_.prefs->getInt(kBatColonyYearKey);
    return year || !deps_.prefs->containsKey(kBatColonyYearKey);
}

void FestiveBatColony::festiveChanged() {
    if (!deps_.festive().enabled) {
        colonyTimer_.cancel();
        if (flying()) {
            endFlight();
        }
        return;
    }
    schedule();
}

void FestiveBatColony::schedule() {
    colonyTimer_.cancel();
    if (flying() || !deps_.prefs || !isColonyDay(deps_.festive(), reduced())) {
        return;
    }
    std::optional<std::int64_t> flown;
    if (!readFlownYear(flown)) {
        return;  // another kind of value under the key: the colony stays away, nothing is written
    }
    const auto delay = colonyDelayMs(deps_.clock(), flown, deps_.randomInt(46));
    if (!delay) {
        return;
    }
    colonyTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(*delay), [this] {
        colonyTimer_.clear();
        fly();
    }));
}

void FestiveBatColony::fly() {
    // A countdown that runs past midnight finds no colony day and ends here.
    if (flying() || !deps_.prefs || !isColonyDay(deps_.festive(), reduced())) {
        return;
    }
    if (typingTimer_.isActive()) {
        colonyTimer_.start(deps_.timers->oneShot(std::chrono::seconds(12), [this] {
            colonyTimer_.clear();
            fly();
        }));
        return;
    }
    std::optional<std::int64_t> flown;
    if (!readFlownYear(flown)) {
        return;
    }
    const int year = deps_.clock().year;
    if (flown == year) {
        return;
    }
    // The year is kept before the bats show, so an interrupted flight is not repeated.
    deps_.prefs->setInt(kBatColonyYearKey, year);
    seed_ = deps_.randomInt(1 << 30);
    fromLeft_ = deps_.randomInt(2) == 1;
    bats_ = colonyBats(*seed_);
    startMs_ = deps_.timers->now().count();
    BatSightings::instance().notifyListeners();
    endTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(kColonyFlightMs), [this] {
        endTimer_.clear();
        endFlight();
    }));
    if (tick_ == 0) {
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            queue_draw();
            if (!flying()) {
                tick_ = 0;
                return false;
            }
            return true;
        });
    }
    queue_draw();
}

void FestiveBatColony::endFlight() {
    endTimer_.cancel();
    BatSightings::instance().position.reset();
    seed_.reset();
    startMs_ = -1;
    queue_draw();
}

void FestiveBatColony::showAt(double t, std::int64_t seed, bool fromLeft) {
    fixedT_ = t;
    bats_ = colonyBats(seed);
    fromLeft_ = fromLeft;
    queue_draw();
}

bool FestiveBatColony::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    double t = 0;
    if (fixedT_) {
        t = *fixedT_;
    } else if (flying()) {
        t = static_cast<double>(deps_.timers->now().count() - startMs_) / kColonyFlightMs;
    } else {
        return true;
    }
    // Never the companion's own colour: these are wild bats.
    const auto places = paintColonyFlight(cr, bats_, t, get_width(), get_height(), fromLeft_,
                                          deps_.dark && deps_.dark() ? 0xFF4A3D5C : 0xFF15111C);
    if (flying()) {
        if (const auto sighted = colonySightedBat(places)) {
            BatSightings::instance().position = SightedPoint{sighted->cx, sighted->cy};
        }
    }
    return true;
}

}  // namespace kestrova::festive
