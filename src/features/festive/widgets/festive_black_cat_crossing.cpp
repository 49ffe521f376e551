/*
 * Walks a black cat across the window at most once per festive day, on a layer that is only drawn.
 * `scheduleCrossing` checks that the day is eligible and not yet marked in the preferences, then a
 * timer leads to `cross`, which waits for a pause in typing, marks the day and starts the clock.
 * While the crossing runs, a tick callback asks for redraws and `on_draw` turns the elapsed time
 * into a pose and a place. `startMs_` ties these together: the end timer, or switching the festive
 * mode off, sets it to -1 and the cat is gone.
 */
#include "features/festive/widgets/festive_black_cat_crossing.h"

#include <gtkmm/window.h>

#include "core/prefs/preferences_store.h"
#include "features/festive/companion_rules.h"
#include "features/festive/widgets/cat_figure.h"
#include "features/festive/widgets/festive_bat_host.h"
#include "features/festive/widgets/festive_cat_host.h"
#include "features/festive/widgets/festive_spots.h"

namespace kestrova::festive {

namespace {

// The key is never consumed: it only marks the user as busy.
gboolean onKey(GtkWidget*, GdkEventKey*, gpointer self) {
    static_cast<FestiveBlackCatCrossing*>(self)->noteKeyPress();
    return FALSE;
}

}  // namespace

FestiveBlackCatCrossing::FestiveBlackCatCrossing(BlackCatCrossingDeps deps)
    : deps_(std::move(deps)) {
    // Only drawn, never touched: without a window of its own the layer takes no pointer event,
    // so every click reaches the page under it.
    set_has_window(false);
    set_hexpand(true);
    set_vexpand(true);
    hooks_.emplace(*this, [this](GtkWidget* window) {
        return std::vector<gulong>{
            g_signal_connect(window, "key-press-event", G_CALLBACK(onKey), this)};
    });
    crossTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(0), [this] {
        // The slot is emptied first because `scheduleCrossing` cancels and may refill this same
        // slot from inside its callback.
        crossTimer_.clear();
        scheduleCrossing();
    }));
}

FestiveBlackCatCrossing::~FestiveBlackCatCrossing() {
    // The key handler and the tick callback both hold a plain `this`, so they are disconnected
    // before the members they use are destroyed.
    hooks_.reset();
    if (tick_ != 0) {
        remove_tick_callback(tick_);
    }
}

// Nothing happens when this timer fires except that the slot empties; `cross` only asks whether it
// is still active.
void FestiveBlackCatCrossing::noteKeyPress() {
    typingTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(kTypingBusyMs),
                                             [this] { typingTimer_.clear(); }));
}

bool FestiveBlackCatCrossing::eligible() const {
    const bool reduced = deps_.reducedMotion ? deps_.reducedMotion() : festiveReducedMotion();
    return crossingEligible(deps_.festive(), reduced, deps_.today());
}

void FestiveBlackCatCrossing::scheduleCrossing() {
    // Any pending start is dropped first, so calling this again never leaves two crossings
    // waiting.
    crossTimer_.cancel();
    if (!deps_.festive().enabled && crossing()) {
        // Switched off mid-crossing: the cat goes at once.
        startMs_ = -1;
        endTimer_.cancel();
        queue_draw();
    }
    if (crossing() || !eligible() || !deps_.prefs) {
        return;
    }
    if (deps_.prefs->getString(kBlackCatCrossedKey) == festiveDayKey(deps_.today())) {
        return;
    }
    const int seconds = 20 + deps_.randomInt(41);
    crossTimer_.start(deps_.timers->oneShot(std::chrono::seconds(seconds), [this] {
        crossTimer_.clear();
        cross();
    }));
}

void FestiveBlackCatCrossing::cross() {
    // The conditions are checked again because the settings or the date may have changed during
    // the wait.
    if (crossing() || !eligible() || !deps_.prefs) {
        return;
    }
    if (typingTimer_.isActive()) {
        // The day is not marked yet at this point, so the attempt can be put off by 12 seconds as
        // often as the typing requires.
        crossTimer_.start(deps_.timers->oneShot(std::chrono::seconds(12), [this] {
            crossTimer_.clear();
            cross();
        }));
        return;
    }
    // The day is marked before the cat shows, so an interrupted crossing is not repeated.
    deps_.prefs->setString(kBlackCatCrossedKey, festiveDayKey(deps_.today()));
    durationMs_ = crossingTiming(get_width()).durationMs;
    startMs_ = deps_.timers->now().count();
    endTimer_.start(deps_.timers->oneShot(std::chrono::milliseconds(durationMs_), [this] {
        endTimer_.clear();
        startMs_ = -1;
        queue_draw();
    }));
    if (tick_ == 0) {
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            // The redraw is requested before the check, so one last frame without the cat is drawn
            // after the crossing ends.
            queue_draw();
            if (!crossing()) {
                // Returning false removes the callback, so the id is cleared to keep the
                // destructor from removing it a second time.
                tick_ = 0;
                return false;
            }
            return true;
        });
    }
}

void FestiveBlackCatCrossing::showAt(double seconds) {
    // A fixed moment takes precedence over the running clock in `on_draw` and needs no timer,
    // eligible day or preferences.
    fixedSeconds_ = seconds;
    queue_draw();
}

double FestiveBlackCatCrossing::feetY() {
    // The same spot the visiting cat would take: the latest, mostly inside the window.
    if (const auto spot = findCatSpot(CatSpotKind::nap, *this)) {
        return spot->y + 1;
    }
    return get_height() - 2;
}

void FestiveBlackCatCrossing::on_realize() {
    Gtk::DrawingArea::on_realize();
}

bool FestiveBlackCatCrossing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    double t = 0;
    if (fixedSeconds_) {
        t = *fixedSeconds_;
    } else if (crossing()) {
        t = static_cast<double>(deps_.timers->now().count() - startMs_) / 1000;
    } else {
        return true;
    }
    const double W = get_width();
    const CrossingFrame f = crossingFrame(t, W);
    const double feetY = this->feetY();
    CatPainter p;
    p.pose = f.walking ? CatPose::walk : CatPose::sit;
    p.phase = f.phase;
    p.coat = catCoatOf(CatSkin::black);
    if (deps_.dark) {
        p.rimColor = kCatRimWhite;
    }
    p.blink = f.blink;
    p.gazeX = f.gazeX;
    p.gazeY = f.gazeY;
    cr->save();
    // The feet position is the middle of the bottom edge of the 56 by 44 figure: feet at (100,
    // 300) put its top left corner at (72, 256).
    cr->translate(f.feetX - 28, feetY - 44);
    p.paint(cr, 56, 44);
    cr->restore();
    return true;
}

}  // namespace kestrova::festive
