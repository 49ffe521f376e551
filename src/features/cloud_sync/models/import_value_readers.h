// Readers for values in decrypted cloud rows, which other devices (and other versions of the app)
// wrote: an integer may come as a number or as text, a time as epoch milliseconds, as ISO 8601
// text or as a time value. They never fail on an unexpected kind of value; they fail only on text
// that is neither a decimal integer nor a time, and on numbers outside the time range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/time/date_time.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::cloud_sync {

// An integer as it is; another number truncated towards zero; decimal text parsed; else nullopt.
std::optional<std::int64_t> parseJsonInt(const Json& value);

// Milliseconds since the epoch. Throws SyncFormatException for text that is neither a decimal
// integer nor ISO 8601.
std::optional<std::int64_t> readEpochMillis(const Json& value);
inline std::int64_t readEpochMillis(const DateTime& value) {
    return value.epochMillis();
}

// A time in UTC; `fallback` (in UTC) for null and for kinds that are not times. Throws
// SyncFormatException for unparsable text and for milliseconds outside the time range.
DateTime readUtcTime(const Json& value, const DateTime& fallback);

using StringMap = std::vector<std::pair<std::string, std::string>>;

// The text entries of a JSON object, in order; an empty map for anything else or broken JSON.
StringMap decodeStringMap(std::optional<std::string_view> text);

// `items` in order, in slices of at most `size` (the last one shorter).
template <typename T>
std::vector<std::vector<T>> slicesOf(const std::vector<T>& items, std::size_t size = 200) {
    std::vector<std::vector<T>> slices;
    for (std::size_t start = 0; start < items.size(); start += size) {
        const std::size_t end = std::min(items.size(), start + size);
        slices.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(start),
                            items.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return slices;
}

}  // namespace kestrova::cloud_sync
