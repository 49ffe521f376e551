#include "features/recaps/models/recap_calendar.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "core/time/civil.h"

namespace kestrova::recaps {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

class ProcessZone final : public RecapTimeZone {
  public:
    int offsetSecondsAt(std::int64_t epochMicros) const override {
        return time::localOffsetSeconds(time::floorDiv(epochMicros, kMicrosPerSecond));
    }
    std::int64_t epochMicrosOfWall(std::int64_t wallMicros) const override {
        return time::localWallToEpochMicros(wallMicros);
    }
};

class IcuZone final : public RecapTimeZone {
  public:
    explicit IcuZone(std::unique_ptr<icu::TimeZone> zone) : zone_(std::move(zone)) {}

    int offsetSecondsAt(std::int64_t epochMicros) const override {
        std::int32_t raw = 0;
        std::int32_t dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        zone_->getOffset(static_cast<UDate>(time::floorDiv<std::int64_t>(epochMicros, 1000)), false,
                         raw, dst, status);
        return U_SUCCESS(status) ? (raw + dst) / 1000 : 0;
    }

    // The offsets half a day either side bracket any one transition: a candidate is valid when
    // the zone agrees with the offset it assumed; two valid ones are an overlap (earlier wins),
    // none a gap (the smaller offset moves the time forward past it).
    std::int64_t epochMicrosOfWall(std::int64_t wallMicros) const override {
        const std::int64_t before =
            std::int64_t{offsetSecondsAt(wallMicros - kMicrosPerDay / 2)} * kMicrosPerSecond;
        const std::int64_t after =
            std::int64_t{offsetSecondsAt(wallMicros + kMicrosPerDay / 2)} * kMicrosPerSecond;
        std::optional<std::int64_t> best;
        for (const std::int64_t offset : {before, after}) {
            const std::int64_t candidate = wallMicros - offset;
            if (std::int64_t{offsetSecondsAt(candidate)} * kMicrosPerSecond == offset &&
                (!best || candidate < *best)) {
                best = candidate;
            }
        }
        return best ? *best : wallMicros - std::min(before, after);
    }

  private:
    std::unique_ptr<icu::TimeZone> zone_;
};

}  // namespace

std::int64_t CivilDay::dayNumber() const {
    return time::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

CivilDay CivilDay::fromDayNumber(std::int64_t days) {
    const time::Civil c = time::civilFromDays(days);
    return {static_cast<int>(c.year), static_cast<int>(c.month), static_cast<int>(c.day)};
}

CivilDay CivilDay::normalized(std::int64_t year, std::int64_t month, std::int64_t day) {
    const std::int64_t months = year * 12 + (month - 1);
    const std::int64_t y = time::floorDiv<std::int64_t>(months, 12);
    const auto m = static_cast<unsigned>(time::floorMod<std::int64_t>(months, 12) + 1);
    return fromDayNumber(time::daysFromCivil(y, m, 1) + day - 1);
}

CivilDay CivilDay::lastOfMonth() const {
    return {year, month, daysInMonth()};
}

int CivilDay::weekday() const {
    // 1970-01-01 was a Thursday.
    return static_cast<int>(time::floorMod<std::int64_t>(dayNumber() + 3, 7)) + 1;
}

int CivilDay::daysInMonth() const {
    return static_cast<int>(time::daysInMonth(year, static_cast<unsigned>(month)));
}

std::string recapDayKey(const CivilDay& day) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    return text;
}

std::optional<CivilDay> parseDayKey(std::string_view key) {
    std::vector<std::int64_t> parts;
    std::size_t start = 0;
    while (parts.size() <= 3) {
        const std::size_t end = key.find('-', start);
        const std::string_view part =
            key.substr(start, end == std::string_view::npos ? end : end - start);
        std::int64_t value = 0;
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || ptr != part.data() + part.size() ||
            value > 1'000'000 || value < -1'000'000) {
            return std::nullopt;
        }
        parts.push_back(value);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (parts.size() != 3) {
        return std::nullopt;
    }
    return CivilDay::normalized(parts[0], parts[1], parts[2]);
}

std::shared_ptr<const RecapTimeZone> processTimeZone() {
    return std::make_shared<ProcessZone>();
}

std::shared_ptr<const RecapTimeZone> namedTimeZone(std::string_view zoneId) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(zoneId.data(), static_cast<std::int32_t>(zoneId.size())))));
    if (*zone == icu::TimeZone::getUnknown()) {
        throw std::invalid_argument("Unknown time zone: " + std::string(zoneId));
    }
    return std::make_shared<IcuZone>(std::move(zone));
}

CivilDay RecapClock::dayOf(const DateTime& instant) const {
    const std::int64_t wall =
        instant.epochMicros +
        std::int64_t{zone->offsetSecondsAt(instant.epochMicros)} * kMicrosPerSecond;
    return CivilDay::fromDayNumber(time::floorDiv(wall, kMicrosPerDay));
}

int RecapClock::hourOf(const DateTime& instant) const {
    const std::int64_t wall =
        instant.epochMicros +
        std::int64_t{zone->offsetSecondsAt(instant.epochMicros)} * kMicrosPerSecond;
    return static_cast<int>(time::floorMod(wall, kMicrosPerDay) / (3600 * kMicrosPerSecond));
}

int RecapClock::offsetMinutesAt(const DateTime& instant) const {
    return zone->offsetSecondsAt(instant.epochMicros) / 60;
}

DateTime RecapClock::startOfDay(const CivilDay& day) const {
    return DateTime{zone->epochMicrosOfWall(day.dayNumber() * kMicrosPerDay), true};
}

}  // namespace kestrova::recaps
