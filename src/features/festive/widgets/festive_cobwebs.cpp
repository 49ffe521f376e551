/*
 * Paints cobwebs from a level, a seed and the time since a sweep began, so no animation frame is
 * stored. setLevel decides whether webs appear at once, vanish at once or sweep, and a sweep's
 * tick callback queues redraws until sweepValue reaches 1. level_ is the level asked for and
 * shown_ the one painted; they differ only while a sweep runs.
 */
#include "features/festive/widgets/festive_cobwebs.h"

#include <algorithm>

#include "design/widgets/theme_runtime.h"
#include "features/festive/widgets/festive_bat_host.h"
#include "features/festive/widgets/festive_marks.h"

namespace kestrova::festive {

FestiveCobwebs::FestiveCobwebs(int level, std::int64_t seed, double scale)
    : level_(std::max(0, level)), shown_(level_), seed_(seed), scale_(scale) {
    // Only drawn: without a window of its own the pointer reaches the page under the webs.
    set_has_window(false);
    set_can_focus(false);
    set_hexpand(true);
    set_vexpand(true);
}

FestiveCobwebs::~FestiveCobwebs() {
    stopSweep();
}

void FestiveCobwebs::stopSweep() {
    if (tick_ != 0) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
    sweepStartUs_ = -1;
}

double FestiveCobwebs::sweepValue() const {
    if (sweepStartUs_ < 0) {
        return 0;
    }
    // The clock counts microseconds: 550,000 of 1,100,000 gives 0.5.
    const double t =
        static_cast<double>(g_get_monotonic_time() - sweepStartUs_) / (kCobwebSweepMs * 1000.0);
    return std::clamp(t, 0.0, 1.0);
}

void FestiveCobwebs::setLevel(int level, std::int64_t seed) {
    level = std::max(0, level);
    const int previous = level_;
    level_ = level;
    if (level > 0 || seed != seed_) {
        // Rising, or another note: its webs at once, without a sweep.
        stopSweep();
        seed_ = seed;
        shown_ = level;
        queue_draw();
        return;
    }
    // Only a running sweep leaves previous at 0 with webs still shown, and a repeated call must
    // not restart it.
    if (shown_ == 0 || previous == 0) {
        return;
    }
    const bool reduced = reduced_ ? reduced_() : festiveReducedMotion();
    if (reduced || !get_mapped()) {
        shown_ = 0;
        queue_draw();
        return;
    }
    stopSweep();
    sweepStartUs_ = g_get_monotonic_time();
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        queue_draw();
        if (sweepValue() < 1) {
            return true;
        }
        // Returning false removes the callback, so the id is cleared for stopSweep not to remove
        // it twice.
        tick_ = 0;
        sweepStartUs_ = -1;
        if (level_ == 0) {
            // sweepValue is back at 0 here, which would draw the webs in place again if shown_
            // stayed.
            shown_ = 0;
        }
        return false;
    });
}

bool FestiveCobwebs::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (shown_ == 0) {
        return true;
    }
    paintFestiveCobwebs(cr, shown_, seed_, scale_, 0, 0, get_allocated_width(), sweepValue(),
                        design::ThemeRuntime::instance().drawn());
    return true;
}

}  // namespace kestrova::festive
