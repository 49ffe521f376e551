// Which version of a synced row stays when a downloaded row meets a local row with the same sync
// id: newest wins, with clocks of different devices trusted only beyond a 120 s skew (inside it
// the higher version decides, then the later time, then the caller's tie rule). Also the
// version-first rule some repairs use, the decision for tables the import reads with raw SQL,
// and the small readers these share. Pure functions: nothing here touches the database.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/time/date_time.h"
#include "db/query/result_row.h"
#include "features/cloud_sync/models/sync_enums.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::cloud_sync {

// Every table merges with newestWins in this build.
SyncMergePolicy syncMergePolicyFor(std::string_view tableName);

// The newest-wins rule. Writer devices play no part in it.
bool preferNewest(bool tieAccepts, const DateTime& incomingUpdatedAt, std::int64_t incomingVersion,
                  const DateTime& localUpdatedAt, std::int64_t localVersion);

// Version first; then time beyond the skew; then the writer id (higher wins, by UTF-16 code
// units) when both are known and differ; then time; then the tie rule.
bool preferHigherVersion(bool tieAccepts, const std::optional<std::string>& incomingDevice,
                         const DateTime& incomingUpdatedAt, std::int64_t incomingVersion,
                         const std::optional<std::string>& localDevice,
                         const DateTime& localUpdatedAt, std::int64_t localVersion);

// True when the incoming row replaces the local one, by the table's merge policy.
bool shouldAcceptIncomingVersion(bool tieAccepts, const std::optional<std::string>& incomingDevice,
                                 const DateTime& incomingUpdatedAt, std::int64_t incomingVersion,
                                 const std::optional<std::string>& localDevice,
                                 const DateTime& localUpdatedAt, std::int64_t localVersion,
                                 std::string_view tableName);

// The row keys an import pass applies without comparing ("<table>::<id>", or the older
// "<table>/<id>"): the cloud's winners of upload conflicts.
bool isForcedRowKey(const std::set<std::string>& forcedRowKeys, std::string_view tableName,
                    std::string_view rowId);

// An integer as it is, a real rounded to the nearest integer, decimal text parsed; anything
// else (and text that is not a decimal integer) gives `fallback`.
std::int64_t intOrDefault(const Json& value, std::int64_t fallback);
std::int64_t intOrDefault(const db::SqlValue& value, std::int64_t fallback);

// A writer device id trimmed; none when missing or blank. Writers are stored and compared so.
std::optional<std::string> normalizedWriterId(const std::optional<std::string>& writer);

// For tables the import writes with raw SQL, whose local row comes back as plain columns: does
// `row` (written by `incomingDevice` at `incomingVersion`) go over `localRow`? A forced key
// always applies; otherwise the local "version" (default 1), "last_writer_device_id" and
// "updated_at" (epoch milliseconds, default 0) meet the incoming values with ties going to the
// incoming row. Throws SyncFormatException when the local time lies outside the time range.
bool shouldApplyOverRawRow(const SyncRow& row, const db::ResultRow& localRow,
                           const std::optional<std::string>& incomingDevice,
                           std::int64_t incomingVersion,
                           const std::set<std::string>& forcedRowKeys);

}  // namespace kestrova::cloud_sync
