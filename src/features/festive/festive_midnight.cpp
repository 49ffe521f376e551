/*
 * Keeps one single-shot timer aimed just past the next local midnight and sets a new one after
 * each firing.
 */
#include "features/festive/festive_midnight.h"

#include <algorithm>

namespace kestrova::festive {

FestiveMidnightRefresh::FestiveMidnightRefresh(std::shared_ptr<TimerSource> timers,
                                               FestiveClock clock, std::function<void()> onNewDay)
    : timers_(std::move(timers)), clock_(std::move(clock)), onNewDay_(std::move(onNewDay)) {
    arm();
}

FestiveMidnightRefresh::~FestiveMidnightRefresh() {
    timer_.cancel();
}

std::int64_t FestiveMidnightRefresh::delayUntilRefresh(const FestiveDateTime& now) {
    // At 23:59:30.000 this is 30000 + 1000 = 31000 ms.
    return std::max<std::int64_t>(0, festiveMillisBetween(now, festiveNextMidnight(now))) + 1000;
}

void FestiveMidnightRefresh::arm() {
    const std::int64_t delay = delayUntilRefresh(clock_());
    // The callback uses this object, hence the cancel in the destructor; onNewDay_ must not
    // destroy it, since arm() follows. Reading the clock afresh each time keeps timer lateness
    // from adding up.
    timer_.start(timers_->oneShot(std::chrono::milliseconds(delay), [this] {
        timer_.clear();
        onNewDay_();
        arm();
    }));
}

}  // namespace kestrova::festive
