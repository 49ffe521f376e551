// Typed times of day as the calendar's time fields read them: "9", "930", "9:30", "09.30",
// "9pm", "9:30 am", "21:05".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::utils {

struct TypedTimeParts {
    int hour = 0;                          // as typed, one or two digits
    std::optional<std::string> minutes{};  // two digits as typed, absent when none given
    std::optional<std::string> marker{};   // "a", "am", "p" or "pm"; absent for a 24-hour entry
    bool operator==(const TypedTimeParts&) const = default;
};

// The parts of a whole entry (case-sensitive), or nullopt when it is not a typed time.
std::optional<TypedTimeParts> matchTypedTime(std::string_view entry);

}  // namespace kestrova::utils
