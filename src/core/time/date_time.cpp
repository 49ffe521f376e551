/*
 * Builds instants from clock readings, epoch counts and calendar fields, and splits them back into
 * fields. Calendar fields first become a wall time, counted in microseconds as if the zone were
 * UTC; local values are then shifted by the offset the C library reports. Going back, parts() adds
 * the offset and splits the sum into days and time of day. Divisions that may meet times before
 * 1970 round down, so remainders stay non-negative.
 */
#include "core/time/date_time.h"

#include <ctime>
#include <stdexcept>

#include "core/time/civil.h"

namespace kestrova {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

// Takes 128 bits so that a sum or product too large for 64 bits arrives here whole and is rejected
// instead of wrapping. The limit itself, 8.64e18, fits in the 64-bit result.
std::int64_t checkedMicros(__int128 micros) {
    if (micros < -DateTime::kMaxMicros || micros > DateTime::kMaxMicros) {
        throw std::out_of_range("date-time outside the supported range");
    }
    return static_cast<std::int64_t>(micros);
}

// Wall-clock microseconds (fields read as if in UTC) from calendar fields, carrying over
// fields outside their usual range.
__int128 wallMicros(int year, int month, int day, int hour, int minute, int second, int millisecond,
                    int microsecond) {
    // Counting months from 0 makes the carry work both ways: month 13 gives 12, so one year on and
    // January; month 0 gives -1, so one year back and December.
    const std::int64_t y = static_cast<std::int64_t>(year) + time::floorDiv(month - 1, 12);
    const auto m = static_cast<unsigned>(time::floorMod(month - 1, 12) + 1);
    // Checked before the day is added, so a year beyond this limit throws even if a large negative
    // day would bring the date back into range.
    if (y < -400'000 || y > 400'000) {
        throw std::out_of_range("date-time outside the supported range");
    }
    const __int128 days = time::daysFromCivil(y, m, 1) + static_cast<__int128>(day) - 1;
    return days * kMicrosPerDay + static_cast<__int128>(hour) * 3'600 * kMicrosPerSecond +
           static_cast<__int128>(minute) * 60 * kMicrosPerSecond +
           static_cast<__int128>(second) * kMicrosPerSecond +
           static_cast<__int128>(millisecond) * 1'000 + microsecond;
}

}  // namespace

namespace time {

int localOffsetSeconds(std::int64_t utcSeconds) {
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm fields{};
    if (localtime_r(&t, &fields) == nullptr) {
        return 0;
    }
    return static_cast<int>(fields.tm_gmtoff);
}

std::int64_t localWallToEpochMicros(std::int64_t wall) {
    // Rounding down keeps the fraction in 0..999999 for times before 1970: a wall of -1 gives
    // second -1 and fraction 999999.
    const std::int64_t t = floorDiv(wall, kMicrosPerSecond);
    const std::int64_t fraction = wall - t * kMicrosPerSecond;
    // The offsets a day before and a day after cover both sides of any transition near t.
    const int before = localOffsetSeconds(t - 86'400);
    const int after = localOffsetSeconds(t + 86'400);
    std::optional<std::int64_t> chosen;
    for (const int offset : {before, after}) {
        const std::int64_t u = t - offset;
        // An offset counts only if it is in force at the instant it produces. When clocks go back
        // from +2 h to +1 h at 01:00 UTC, wall time 02:30 fits both 00:30 and 01:30 UTC, and 00:30
        // is kept. When they go forward from +1 h to +2 h at 01:00 UTC, 02:30 fits neither, and
        // the fallback gives 01:30 UTC, shown as 03:30.
        if (localOffsetSeconds(u) == offset && (!chosen || u < *chosen)) {
            chosen = u;  // the earlier of two valid readings
        }
    }
    // A wall time inside a gap: read it with the offset from before the gap, which lands
    // after the transition, as far forward as the gap is long.
    const std::int64_t seconds = chosen ? *chosen : t - before;
    return seconds * kMicrosPerSecond + fraction;
}

}  // namespace time

DateTime DateTime::now() {
    return {nowUtc().epochMicros, false};
}

DateTime DateTime::nowUtc() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return {std::chrono::duration_cast<std::chrono::microseconds>(since).count(), true};
}

DateTime DateTime::fromMicros(std::int64_t micros, bool utc) {
    return {checkedMicros(micros), utc};
}

DateTime DateTime::fromMillis(std::int64_t millis, bool utc) {
    return {checkedMicros(static_cast<__int128>(millis) * 1'000), utc};
}

DateTime DateTime::fromSeconds(std::int64_t seconds, bool utc) {
    return {checkedMicros(static_cast<__int128>(seconds) * kMicrosPerSecond), utc};
}

std::optional<DateTime> DateTime::tryFromMillis(std::int64_t millis, bool utc) {
    // The range test comes before the multiplication, which therefore cannot overflow.
    if (millis < -kMaxMillis || millis > kMaxMillis) {
        return std::nullopt;
    }
    return DateTime{millis * 1'000, utc};
}

DateTime DateTime::utcFrom(int year, int month, int day, int hour, int minute, int second,
                           int millisecond, int microsecond) {
    return {
        checkedMicros(wallMicros(year, month, day, hour, minute, second, millisecond, microsecond)),
        true};
}

DateTime DateTime::localFrom(int year, int month, int day, int hour, int minute, int second,
                             int millisecond, int microsecond) {
    const std::int64_t wall =
        checkedMicros(wallMicros(year, month, day, hour, minute, second, millisecond, microsecond));
    // Both values are checked: the wall time before conversion and the instant after it, since the
    // offset can carry a time near the limit across it.
    return {checkedMicros(time::localWallToEpochMicros(wall)), false};
}

std::int64_t DateTime::epochMillis() const {
    return time::floorDiv(epochMicros, std::int64_t{1'000});
}

DateTime DateTime::add(Duration d) const {
    return {checkedMicros(static_cast<__int128>(epochMicros) + d.count()), utc};
}

int DateTime::utcOffsetSeconds() const {
    return utc ? 0 : time::localOffsetSeconds(time::floorDiv(epochMicros, kMicrosPerSecond));
}

DateTimeParts DateTime::parts() const {
    DateTimeParts p;
    p.utcOffsetSeconds = utcOffsetSeconds();
    const std::int64_t wall = epochMicros + std::int64_t{p.utcOffsetSeconds} * kMicrosPerSecond;
    const std::int64_t days = time::floorDiv(wall, kMicrosPerDay);
    // Lies between 0 and one day less a microsecond, also before 1970: epochMicros -1 in UTC is
    // day -1 with 86,399,999,999 left, or 23:59:59.999999 on 31 December 1969.
    std::int64_t rest = wall - days * kMicrosPerDay;
    const time::Civil c = time::civilFromDays(days);
    p.year = static_cast<int>(c.year);
    p.month = static_cast<int>(c.month);
    p.day = static_cast<int>(c.day);
    // Day 0 was a Thursday: (0 + 3) mod 7 + 1 = 4. Day -4 gives floorMod(-1, 7) + 1 = 7, a Sunday.
    p.weekday = static_cast<int>(time::floorMod(days + 3, std::int64_t{7}) + 1);
    p.hour = static_cast<int>(rest / (3'600 * kMicrosPerSecond));
    rest %= 3'600 * kMicrosPerSecond;
    p.minute = static_cast<int>(rest / (60 * kMicrosPerSecond));
    rest %= 60 * kMicrosPerSecond;
    p.second = static_cast<int>(rest / kMicrosPerSecond);
    rest %= kMicrosPerSecond;
    p.millisecond = static_cast<int>(rest / 1'000);
    p.microsecond = static_cast<int>(rest % 1'000);
    return p;
}

DateTime operator+(const DateTime& t, Duration d) {
    return t.add(d);
}

DateTime operator-(const DateTime& t, Duration d) {
    return t.subtract(d);
}

Duration operator-(const DateTime& a, const DateTime& b) {
    return a.difference(b);
}

}  // namespace kestrova
