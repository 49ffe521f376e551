/*
 * Turns loosely typed JSON values into integers, UTC times and text maps. Numbers pass through one
 * truncating reader, and text is tried as a decimal integer before it is tried as a time. A value
 * of an unexpected kind gives nullopt, the fallback or an empty map, while text that is neither
 * integer nor time throws SyncFormatException.
 */
#include "features/cloud_sync/models/import_value_readers.h"

#include <cmath>
#include <limits>

#include "core/json/json_reader.h"

#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

std::optional<std::int64_t> truncatedNumber(const Json& value) {
    if (value.is_number_integer()) {
        // The JSON library counts unsigned values as integers too, so this check must come before
        // the signed read, which would turn 2^63 into a negative number.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Not-a-number and values past the 64-bit range have no integer to give.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(std::trunc(number));
    }
    return std::nullopt;
}

DateTime parseTimeOrThrow(const std::string& text) {
    const std::optional<DateTime> time = parseSyncTime(text);
    if (!time) {
        throw SyncFormatException("Invalid date format: " + text);
    }
    return *time;
}

}  // namespace

std::optional<std::int64_t> parseJsonInt(const Json& value) {
    if (value.is_number()) {
        return truncatedNumber(value);
    }
    if (value.is_string()) {
        return parseDecimalInt(value.get_ref<const std::string&>());
    }
    return std::nullopt;
}

// A number out of range gives nullopt here, whereas readUtcTime throws for it.
std::optional<std::int64_t> readEpochMillis(const Json& value) {
    if (value.is_number()) {
        return truncatedNumber(value);
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (const auto integer = parseDecimalInt(text)) {
            return integer;
        }
        return parseTimeOrThrow(text).epochMillis();
    }
    return std::nullopt;
}

DateTime readUtcTime(const Json& value, const DateTime& fallback) {
    std::optional<std::int64_t> millis;
    if (value.is_number()) {
        millis = truncatedNumber(value);
        if (!millis) {
            throw SyncFormatException("Time value out of range: " + value.dump());
        }
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // Digits alone are milliseconds: "20240101" is a moment some 5.6 hours after the epoch,
        // not a day in 2024.
        millis = parseDecimalInt(text);
        if (!millis) {
            return parseTimeOrThrow(text);
        }
    } else {
        return fallback.toUtc();
    }
    const std::optional<DateTime> time = DateTime::tryFromMillis(*millis, true);
    if (!time) {
        throw SyncFormatException("Time value out of range: " + std::to_string(*millis));
    }
    return *time;
}

StringMap decodeStringMap(std::optional<std::string_view> text) {
    StringMap map;
    if (!text || text->empty()) {
        return map;
    }
    const Json decoded = readJsonOrDiscarded<Json>(*text);
    if (decoded.is_discarded() || !decoded.is_object()) {
        return map;
    }
    // Entries that are not text are skipped one by one, so {"a":"x","b":1} still yields a.
    for (const auto& [key, entry] : decoded.items()) {
        if (entry.is_string()) {
            map.emplace_back(key, entry.get<std::string>());
        }
    }
    return map;
}

}  // namespace kestrova::cloud_sync
