// Readers of the values in a decrypted row's data map, as the importers take them. Other devices
// and older versions of the app write these maps, so two families exist: the strict readers of
// the typed tables (a value of the wrong kind fails the row, a missing one gives none) and the
// lenient readers of the raw-SQL tables (an unexpected kind gives the default). Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/date_time.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::cloud_sync {

// The value under `key`, or a JSON null when the key is absent.
const Json& dataValue(const Json& data, std::string_view key);
bool hasKey(const Json& data, std::string_view key);

// None for null, else an ISO 8601 date-time in UTC. Throws SyncTypeError for a value that is
// not text and SyncFormatException ("Invalid date format: ...") for text that is no date.
std::optional<DateTime> parseSyncDateTimeOrNull(const Json& value);
// A text trimmed when something is left; none for anything else.
std::optional<std::string> nonEmptyStringOrNull(const Json& value);

// Strict readers: none for a missing or null value; SyncTypeError for another kind.
std::optional<std::string> readText(const Json& data, std::string_view key);
std::optional<bool> readBool(const Json& data, std::string_view key);
std::optional<DateTime> readDate(const Json& data, std::string_view key);
// A whole number (a real without a fraction counts as one).
std::optional<std::int64_t> readWholeNumber(const Json& data, std::string_view key);
// Any number, cut toward zero.
std::optional<std::int64_t> readTruncatedNumber(const Json& data, std::string_view key);
// Any number as a real.
std::optional<double> readReal(const Json& data, std::string_view key);
// Text that must be present: SyncTypeError names the key otherwise.
std::string requireText(const Json& data, std::string_view key);

// Lenient readers of the raw-SQL tables.
bool boolOrFalse(const Json& value);
// Throws SyncFormatException for a text that is neither a whole number nor a date-time.
std::optional<std::int64_t> epochMillisOrNull(const Json& value);
std::string jsonTextOrEmptyObject(const Json& value);
// An integer as it is, a real cut toward zero, a decimal text; else none.
std::optional<std::int64_t> intOrNull(const Json& value);
// A finite number or a text holding one; else `fallback`.
double finiteDoubleOrDefault(const Json& value, double fallback);

}  // namespace kestrova::cloud_sync
