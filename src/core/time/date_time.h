// DateTime: an instant (microseconds since the Unix epoch) together with the zone it is shown
// in, the local zone or UTC. It is how every stored and exchanged time of the app is held.
//
// The local zone is the process's (the TZ environment variable, read through the C library;
// after changing TZ call tzset()). Calendar fields use the proleptic Gregorian calendar.
#pragma once

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

using Duration = std::chrono::microseconds;

// Calendar fields of a DateTime in its own zone.
struct DateTimeParts {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int microsecond = 0;
    int weekday = 4;           // 1 = Monday ... 7 = Sunday
    int utcOffsetSeconds = 0;  // 0 for UTC values
};

struct DateTime {
    // The supported range: 100,000,000 days either side of the epoch.
    static constexpr std::int64_t kMaxMillis = 8'640'000'000'000'000;
    static constexpr std::int64_t kMaxMicros = kMaxMillis * 1000;

    std::int64_t epochMicros = 0;
    bool utc = false;

    // The current time in the local zone / in UTC.
    static DateTime now();
    static DateTime nowUtc();

    // Throw std::out_of_range outside the supported range.
    static DateTime fromMicros(std::int64_t micros, bool utc = false);
    static DateTime fromMillis(std::int64_t millis, bool utc = false);
    static DateTime fromSeconds(std::int64_t seconds, bool utc = false);
    // nullopt outside the supported range.
    static std::optional<DateTime> tryFromMillis(std::int64_t millis, bool utc = false);

    // From calendar fields. Fields outside their usual range carry over (month 13 is January
    // of the next year, day 0 the last day of the previous month, hour 24 the next day).
    // A local wall time that occurs twice (clocks turned back) means the earlier instant; one
    // that does not occur (clocks turned forward) moves forward by the length of the gap.
    // Throw std::out_of_range outside the supported range.
    static DateTime utcFrom(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                            int second = 0, int millisecond = 0, int microsecond = 0);
    static DateTime localFrom(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                              int second = 0, int millisecond = 0, int microsecond = 0);

    // Milliseconds since the epoch, rounded down (towards the past).
    std::int64_t epochMillis() const;

    DateTime toLocal() const { return {epochMicros, false}; }
    DateTime toUtc() const { return {epochMicros, true}; }

    // Throw std::out_of_range when the result leaves the supported range.
    DateTime add(Duration d) const;
    DateTime subtract(Duration d) const { return add(-d); }
    // this - other.
    Duration difference(const DateTime& other) const {
        return Duration(epochMicros - other.epochMicros);
    }

    bool isBefore(const DateTime& o) const { return epochMicros < o.epochMicros; }
    bool isAfter(const DateTime& o) const { return epochMicros > o.epochMicros; }
    bool isAtSameMomentAs(const DateTime& o) const { return epochMicros == o.epochMicros; }

    // Equal when the same instant and both local or both UTC.
    friend bool operator==(const DateTime&, const DateTime&) = default;
    // Orders by instant only; a local and a UTC value of one instant are equivalent, not equal.
    friend std::weak_ordering operator<=>(const DateTime& a, const DateTime& b) {
        return a.epochMicros <=> b.epochMicros;
    }

    DateTimeParts parts() const;
    int year() const { return parts().year; }
    int month() const { return parts().month; }
    int day() const { return parts().day; }
    int hour() const { return parts().hour; }
    int minute() const { return parts().minute; }
    int second() const { return parts().second; }
    int millisecond() const { return parts().millisecond; }
    int microsecond() const { return parts().microsecond; }
    int weekday() const { return parts().weekday; }
    // Seconds east of UTC in effect at this instant (0 for UTC values).
    int utcOffsetSeconds() const;

    // "2024-03-05T07:08:09.123Z" for UTC, no "Z" for local; three more digits when the
    // microseconds are not 0. Years outside -9999..9999 have a sign and six digits.
    std::string toIso8601String() const;
    // The same with a space instead of "T"; the year always has at least four digits.
    std::string toString() const;
};

DateTime operator+(const DateTime& t, Duration d);
DateTime operator-(const DateTime& t, Duration d);
Duration operator-(const DateTime& a, const DateTime& b);

// Parses ISO 8601 text: "YYYY-MM-DD", optionally followed by "T" or a space and "HH", "HH:MM",
// "HH:MM:SS" or "HH:MM:SS.fraction" (or "," for the point; digits beyond microseconds are cut
// off), then optionally "Z" or an offset "+HH:MM", "+HHMM" or "+HH". The basic forms without
// "-" and ":" and signed years of up to six digits are accepted too. With a zone the result is
// UTC; without one the fields are local time. Fields out of range (month 13, 30 February,
// 24:00) and values outside the supported range give nullopt.
std::optional<DateTime> parseIso8601(std::string_view text);

// Formats with date pattern letters in the value's own zone: y (yyyy pads to four digits, yy
// is the last two), M, MM, MMM ("Mar"), MMMM ("March"), d, dd, E/EE/EEE ("Tue"), EEEE
// ("Tuesday"), H, HH, h, hh (12-hour clock), m, mm, s, ss, S.. (fraction digits), a (AM/PM).
// Text in single quotes is literal ('' is a quote); other characters that are not ASCII
// letters are copied. Any other letter throws std::invalid_argument.
std::string formatPattern(const DateTime& t, std::string_view pattern);

}  // namespace kestrova

template <>
struct std::hash<kestrova::DateTime> {
    std::size_t operator()(const kestrova::DateTime& t) const noexcept {
        return std::hash<std::int64_t>()(t.epochMicros) ^ static_cast<std::size_t>(t.utc);
    }
};
