#include "design/motion/motion_clock.h"

#include <chrono>
#include <optional>

namespace kestrova::design {
namespace {
// Read and moved on the main thread only, like the eases that read it.
std::optional<std::int64_t> manualNow;

std::int64_t monotonicUs() {
    // The monotonic clock GLib reads too.
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

std::int64_t motionNowUs() {
    return manualNow ? *manualNow : monotonicUs();
}

std::int64_t motionFrameUs(std::int64_t frameTimeUs) {
    return manualNow ? *manualNow : frameTimeUs;
}

ManualMotionClock::ManualMotionClock() {
    manualNow = monotonicUs();
}

ManualMotionClock::~ManualMotionClock() {
    manualNow.reset();
}

void ManualMotionClock::advanceMs(double ms) {
    *manualNow += static_cast<std::int64_t>(ms * 1000);
}

}  // namespace kestrova::design
