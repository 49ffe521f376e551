/*
 * Keeps a turn's clock together with the UTC offset it started in. startAt records both,
 * calculatorNow turns them into wall-clock fields, and nowText prints those fields with the zone.
 * parseUtcOffset recovers the offset from such text.
 */
#include "features/ai/harness/common/ai_harness_turn.h"

#include <cstdio>
#include <cstdlib>

namespace kestrova::ai {

// The sign must be followed by two or four digits in total, colons ignored: "T00:30:00+01:00"
// gives 3600, "-05:30" gives -19800, and "Z" gives none.
std::optional<int> parseUtcOffset(std::string_view text) {
    // Only the time part can carry a zone: look past the date's own "-" signs.
    const auto t = text.find_first_of("T ");
    if (t == std::string_view::npos)
        return std::nullopt;
    const auto at = text.find_first_of("+-", t);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string digits;
    for (char c : text.substr(at + 1)) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    if (digits.size() != 2 && digits.size() != 4)
        return std::nullopt;
    const int hours = std::atoi(digits.substr(0, 2).c_str());
    const int minutes = digits.size() == 4 ? std::atoi(digits.substr(2).c_str()) : 0;
    const int seconds = hours * 3600 + minutes * 60;
    return text[at] == '-' ? -seconds : seconds;
}

void AiHarnessTurn::startAt(DateTime local) {
    now = local;
    nowUtcOffsetSeconds = local.utc ? std::nullopt : std::optional<int>(local.utcOffsetSeconds());
}

// Shifts the instant by the offset and marks it as UTC, so parts() reads the starting wall clock
// whatever zone the machine is in now. The result is for calendar fields, not for use as the real
// instant.
DateTime AiHarnessTurn::calculatorNow() const {
    if (!nowUtcOffsetSeconds)
        return now;
    return DateTime{now.epochMicros + std::int64_t{*nowUtcOffsetSeconds} * 1'000'000, true};
}

std::string AiHarnessTurn::nowText() const {
    if (!nowUtcOffsetSeconds)
        return now.toIso8601String();
    const auto p = calculatorNow().parts();
    const int offset = *nowUtcOffsetSeconds;
    const int magnitude = offset < 0 ? -offset : offset;
    char wall[64];
    std::snprintf(wall, sizeof wall, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
    char fraction[16] = "";
    // Microseconds here are the three digits after the milliseconds: 5 and 7 print ".005007", 120
    // and 0 print ".120".
    if (p.microsecond != 0) {
        std::snprintf(fraction, sizeof fraction, ".%03d%03d", p.millisecond, p.microsecond);
    } else if (p.millisecond != 0) {
        std::snprintf(fraction, sizeof fraction, ".%03d", p.millisecond);
    }
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 3600,
                  magnitude / 60 % 60);
    return std::string(wall) + fraction + zone;
}

}  // namespace kestrova::ai
