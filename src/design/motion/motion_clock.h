// The time that timed eases read. The monotonic clock, unless a test holds a manual clock: then
// an ease stands still between the test's steps, however slowly the main loop draws its frames.
#pragma once

#include <cstdint>

namespace kestrova::design {

// Microseconds on the monotonic clock (or on the manual clock while one is held).
std::int64_t motionNowUs();
// An ease timed by its frame clock: `frameTimeUs` (the frame's time), or the manual clock's.
std::int64_t motionFrameUs(std::int64_t frameTimeUs);

// While alive, motionNowUs() reads this clock, which moves only when advanced. One at a time.
class ManualMotionClock {
  public:
    ManualMotionClock();
    ~ManualMotionClock();
    ManualMotionClock(const ManualMotionClock&) = delete;
    ManualMotionClock& operator=(const ManualMotionClock&) = delete;

    void advanceMs(double ms);
};

}  // namespace kestrova::design
