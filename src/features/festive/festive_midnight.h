// The refresh of the festive day: one second after each local midnight the holder of "now" is
// read again, so the festive state follows the calendar without any user action.
#pragma once

#include <functional>
#include <memory>

#include "core/async/timer_source.h"
#include "features/festive/festive_calendar.h"

namespace kestrova::festive {

class FestiveMidnightRefresh {
  public:
    // Arms at once; `onNewDay` runs after each midnight (plus one second), then re-arms.
    FestiveMidnightRefresh(std::shared_ptr<TimerSource> timers, FestiveClock clock,
                           std::function<void()> onNewDay);
    ~FestiveMidnightRefresh();
    FestiveMidnightRefresh(const FestiveMidnightRefresh&) = delete;
    FestiveMidnightRefresh& operator=(const FestiveMidnightRefresh&) = delete;

    // Milliseconds from `now` to one second after the next local midnight.
    static std::int64_t delayUntilRefresh(const FestiveDateTime& now);

  private:
    void arm();

    std::shared_ptr<TimerSource> timers_;
    FestiveClock clock_;
    std::function<void()> onNewDay_;
    TimerSlot timer_;
};

}  // namespace kestrova::festive
