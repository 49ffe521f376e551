// The PIN's pure rules: the six-digit format, the lock-out table, the byte comparison that takes
// the same time whatever the first difference, and the texts the prompts show after a miss.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/time/date_time.h"

namespace kestrova::sensitive {

// Exactly six ASCII digits.
bool isWellFormedPin(std::string_view pin);

// The wait after the `failures`-th miss in a row; none for the first four.
std::optional<std::chrono::seconds> lockoutAfterMiss(int failures);

// The longest wait the table gives; a stored end further away than this counts as this far away.
inline constexpr std::chrono::seconds kLongestLockout{3600};

// The end of a lock-out as it counts now: none when past, and never further than the longest
// lock-out from `now` (an end written while the clock was wrong must not lock for days).
std::optional<DateTime> effectiveLockoutEnd(std::optional<DateTime> stored, DateTime now);

// Every byte is looked at; different lengths give false.
bool constantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// `remaining`: misses left before the one that starts a wait. Two and one name the tries the
// user still has (three, two).
std::string wrongPinMessage(int remaining);

// "m:ss" of the time left until `end`, in whole seconds, clamped to 0 ... 86400.
std::string lockoutRemainingText(DateTime end, DateTime now);
std::string lockoutMessage(DateTime end, DateTime now);

}  // namespace kestrova::sensitive
