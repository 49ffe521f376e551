/*
 * Holds the rules for PIN entry as plain functions: the form of a PIN, the wait after repeated
 * misses, a comparison for secrets and the texts shown to the user. They keep no state, and the
 * current time is passed in.
 */
#include "features/sensitive/logic/pin_rules.h"

#include <algorithm>
#include <array>

namespace kestrova::sensitive {

bool isWellFormedPin(std::string_view pin) {
    return pin.size() == 6 &&
           std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::chrono::seconds> lockoutAfterMiss(int failures) {
    static constexpr std::array<int, 5> kWaits{30, 60, 300, 900, 3600};
    if (failures <= 4) {
        return std::nullopt;
    }
    // The fifth miss gives index 0 and 30 seconds, the seventh index 2 and 300; from the ninth on
    // the index stays at 4, an hour.
    return std::chrono::seconds(kWaits[static_cast<std::size_t>(std::min(failures - 5, 4))]);
}

std::optional<DateTime> effectiveLockoutEnd(std::optional<DateTime> stored, DateTime now) {
    if (!stored || stored->epochMicros <= now.epochMicros) {
        return std::nullopt;
    }
    // A stored end can lie too far ahead, for instance after the clock was set back, so the wait
    // is cut to kLongestLockout from now.
    const std::int64_t cap =
        now.epochMicros +
        std::chrono::duration_cast<std::chrono::microseconds>(kLongestLockout).count();
    if (stored->epochMicros > cap) {
        return DateTime::fromMicros(cap, stored->utc);
    }
    return stored;
}

bool constantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Differences are gathered over all bytes without an early exit, so the time taken does not
    // tell where the first one is.
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    }
    return diff == 0;
}

std::string wrongPinMessage(int remaining) {
    if (remaining == 0) {
        return "Wrong PIN. One more miss and you will have to wait.";
    }
    // `remaining` counts the misses still free of a wait; the try whose miss starts the wait is
    // a try too, so the user has one more than that.
    if (remaining == 1 || remaining == 2) {
        return "Wrong PIN. " + std::to_string(remaining + 1) + " tries left before a wait.";
    }
    return "Wrong PIN.";
}

std::string lockoutRemainingText(DateTime end, DateTime now) {
    std::int64_t seconds = (end.epochMicros - now.epochMicros) / 1'000'000;
    // An end already past shows "0:00". Minutes are not split into hours: 3605 seconds give
    // "60:05".
    seconds = std::clamp<std::int64_t>(seconds, 0, 86400);
    const std::int64_t rest = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::string lockoutMessage(DateTime end, DateTime now) {
    return "Too many tries. Try again in " + lockoutRemainingText(end, now) + ".";
}

}  // namespace kestrova::sensitive
