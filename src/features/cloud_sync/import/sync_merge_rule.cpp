/*
 * Decides whether a downloaded row replaces the local one by comparing time, version and, in one
 * rule, writer id, and turns loosely typed JSON and database values into the numbers and text
 * those comparisons use. Raw-table callers enter through shouldApplyOverRawRow, which lets a
 * forced key win at once and otherwise reads the local columns and hands them to
 * shouldAcceptIncomingVersion, which ends in preferNewest. preferHigherVersion is a separate path
 * that the policy does not select. Nothing is kept between calls.
 */
#include "features/cloud_sync/import/sync_merge_rule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

// Clocks of two devices are not compared more finely than this.
constexpr std::chrono::microseconds kClockSkew = std::chrono::seconds(120);

// +1 when the time difference alone decides for the incoming row, -1 against it, 0 when it
// lies within the skew (a difference of exactly the skew does not decide).
int beyondSkew(const DateTime& incoming, const DateTime& local) {
    // Positive when the incoming row is later: +121 s gives 1, +120 s gives 0 and -121 s gives -1.
    const std::chrono::microseconds difference = incoming.difference(local);
    if (difference > kClockSkew) {
        return 1;
    }
    if (difference < -kClockSkew) {
        return -1;
    }
    return 0;
}

bool byTime(bool tieAccepts, const DateTime& incoming, const DateTime& local) {
    if (incoming.isAfter(local)) {
        return true;
    }
    if (incoming.isBefore(local)) {
        return false;
    }
    return tieAccepts;
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The 9.2e18 limit sits just under
// the 64-bit maximum of about 9.223e18, because llround has no defined result outside the range.
std::optional<std::int64_t> roundedReal(double number) {
    // Not-a-number and values past the 64-bit range have no integer to give.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::llround(number));
}

// A null or numeric column counts as missing rather than being turned into text.
std::optional<std::string> textColumn(const db::SqlValue* value) {
    if (value == nullptr || !std::holds_alternative<std::string>(*value)) {
        return std::nullopt;
    }
    return std::get<std::string>(*value);
}

}  // namespace

SyncMergePolicy syncMergePolicyFor(std::string_view) {
    return SyncMergePolicy::newestWins;
}

// With the incoming row 90 s older at version 5 against local version 4, the skew check gives 0
// and the version accepts it. At 121 s older the same row loses before versions are looked at.
bool preferNewest(bool tieAccepts, const DateTime& incomingUpdatedAt, std::int64_t incomingVersion,
                  const DateTime& localUpdatedAt, std::int64_t localVersion) {
    if (const int skew = beyondSkew(incomingUpdatedAt, localUpdatedAt); skew != 0) {
        return skew > 0;
    }
    if (incomingVersion != localVersion) {
        return incomingVersion > localVersion;
    }
    return byTime(tieAccepts, incomingUpdatedAt, localUpdatedAt);
}

bool preferHigherVersion(bool tieAccepts, const std::optional<std::string>& incomingDevice,
                         const DateTime& incomingUpdatedAt, std::int64_t incomingVersion,
                         const std::optional<std::string>& localDevice,
                         const DateTime& localUpdatedAt, std::int64_t localVersion) {
    if (incomingVersion != localVersion) {
        return incomingVersion > localVersion;
    }
    if (const int skew = beyondSkew(incomingUpdatedAt, localUpdatedAt); skew != 0) {
        return skew > 0;
    }
    // A missing writer on either side skips this step. UTF-8 byte order differs from UTF-16 order
    // for some characters, such as U+FFFD against U+1F600, so both ids are converted before they
    // are compared.
    if (incomingDevice && localDevice && *incomingDevice != *localDevice) {
        return text::toUtf16(*incomingDevice) > text::toUtf16(*localDevice);
    }
    return byTime(tieAccepts, incomingUpdatedAt, localUpdatedAt);
}

bool shouldAcceptIncomingVersion(bool tieAccepts, const std::optional<std::string>&,
                                 const DateTime& incomingUpdatedAt, std::int64_t incomingVersion,
                                 const std::optional<std::string>&, const DateTime& localUpdatedAt,
                                 std::int64_t localVersion, std::string_view tableName) {
    switch (syncMergePolicyFor(tableName)) {
        case SyncMergePolicy::newestWins:
            break;
    }
    return preferNewest(tieAccepts, incomingUpdatedAt.toUtc(), incomingVersion,
                        localUpdatedAt.toUtc(), localVersion);
}

bool isForcedRowKey(const std::set<std::string>& forcedRowKeys, std::string_view tableName,
                    std::string_view rowId) {
    // The empty set is answered before any key string is built.
    if (forcedRowKeys.empty()) {
        return false;
    }
    std::string older(tableName);
    older += '/';
    older += rowId;
    return forcedRowKeys.contains(rowKey(tableName, rowId)) || forcedRowKeys.contains(older);
}

std::int64_t intOrDefault(const Json& value, std::int64_t fallback) {
    if (value.is_number_integer()) {
        // An unsigned JSON number also passes is_number_integer, so one above the signed maximum,
        // such as 9223372036854775808, must be caught before it is read as signed and turns
        // negative.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return fallback;
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        return roundedReal(value.get<double>()).value_or(fallback);
    }
    if (value.is_string()) {
        return parseDecimalInt(value.get_ref<const std::string&>()).value_or(fallback);
    }
    return fallback;
}

std::int64_t intOrDefault(const db::SqlValue& value, std::int64_t fallback) {
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return *integer;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return roundedReal(*real).value_or(fallback);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return parseDecimalInt(*text).value_or(fallback);
    }
    return fallback;
}

std::optional<std::string> normalizedWriterId(const std::optional<std::string>& writer) {
    if (!writer) {
        return std::nullopt;
    }
    // The trimmed view points into the text of writer, so the result is copied into its own
    // string.
    const std::string_view trimmed = text::jsTrim(*writer);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

bool shouldApplyOverRawRow(const SyncRow& row, const db::ResultRow& localRow,
                           const std::optional<std::string>& incomingDevice,
                           std::int64_t incomingVersion,
                           const std::set<std::string>& forcedRowKeys) {
    // A forced row applies before the local columns are read, so an out-of-range local time cannot
    // raise the exception for it.
    if (isForcedRowKey(forcedRowKeys, row.tableName, row.rowId)) {
        return true;
    }
    const db::SqlValue* version = localRow.find("version");
    const db::SqlValue* updated = localRow.find("updated_at");
    const std::int64_t localVersion = version ? intOrDefault(*version, 1) : 1;
    // A missing or unreadable time becomes 0, the epoch, so an incoming row dated more than 120 s
    // after it wins whatever the versions say.
    const std::int64_t localMillis = updated ? intOrDefault(*updated, 0) : 0;
    const std::optional<DateTime> localUpdatedAt = DateTime::tryFromMillis(localMillis, true);
    if (!localUpdatedAt) {
        throw SyncFormatException("Local updated_at out of range: " + std::to_string(localMillis));
    }
    // Rows from before versions were kept may carry 0; they count as the first version.
    return shouldAcceptIncomingVersion(
        true, normalizedWriterId(incomingDevice), row.updatedAt.toUtc(),
        std::max<std::int64_t>(incomingVersion, 1),
        normalizedWriterId(textColumn(localRow.find("last_writer_device_id"))), *localUpdatedAt,
        std::max<std::int64_t>(localVersion, 1), row.tableName);
}

}  // namespace kestrova::cloud_sync
