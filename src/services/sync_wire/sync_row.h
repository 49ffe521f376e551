// The two forms in which a synced row travels between devices: SyncRow (plaintext: bookkeeping
// columns plus the table's own columns in a data map) and EncryptedSyncRow (what leaves the
// device: the whole SyncRow encrypted, with the bookkeeping repeated in clear so the backend can
// order, compare and tombstone rows without the key). Also the shared time normalisation.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/time/date_time.h"

namespace kestrova::cloud_sync {

using Json = nlohmann::ordered_json;

inline constexpr std::string_view kSingletonRowId = "__singleton__";
inline constexpr std::string_view kMetadataTableName = "__metadata__";

// "<table>::<row id>": how uploads, outcomes, the outbox and forced imports match rows.
std::string rowKey(std::string_view tableName, std::string_view rowId);

// The time in UTC when its year (in UTC) lies in 1..9999; otherwise `fallback` as given, or the
// current UTC time without one.
DateTime normalizeSyncTimestamp(const DateTime& time,
                                const std::optional<DateTime>& fallback = std::nullopt);

// "YYYY-MM-DDTHH:MM:SS.mmm[uuu]Z" of the instant.
std::string syncTimeText(const DateTime& time);

// Parses ISO 8601 (no offset: local time) and converts to UTC; nullopt when it does not parse.
std::optional<DateTime> parseSyncTime(std::string_view text);

// Compact JSON text with non-ASCII characters written as themselves.
std::string compactJson(const Json& value);

// Where the time-ordered download of the cloud rows stands: the last row of the page read.
struct SyncRowsDownloadCursor {
    DateTime updatedAt;
    std::string tableName;
    std::string rowId;

    // "(<time>, <table>, <row id>)"
    std::string toString() const;
    // Same instant (however the server wrote it), table name and row id.
    friend bool operator==(const SyncRowsDownloadCursor& a, const SyncRowsDownloadCursor& b) {
        return a.updatedAt.isAtSameMomentAs(b.updatedAt) && a.tableName == b.tableName &&
               a.rowId == b.rowId;
    }
};

struct SyncRow {
    std::string tableName;
    std::string rowId;
    Json data = Json::object();
    DateTime updatedAt;  // always UTC
    bool deleted = false;
    std::int64_t version = 1;
    std::optional<std::string> lastWriterDeviceId;

    SyncRow() = default;
    SyncRow(std::string tableName, std::string rowId, Json data, const DateTime& updatedAt,
            bool deleted, std::int64_t version, std::optional<std::string> lastWriterDeviceId);

    Json toJson() const;
    // compactJson(toJson()), written without building the tree (the data map is not copied).
    std::string toJsonText() const;
    // The same text appended to `out` (a caller writing many rows reuses one buffer).
    void appendJsonText(std::string& out) const;
    // Throws SyncFormatException / SyncTypeError for a row that cannot be read.
    static SyncRow fromJson(const Json& map);
    // The same, taking the data map out of `map` instead of copying it.
    static SyncRow fromJson(Json&& map);
    // The row of a JSON text, read member by member (no tree of the whole row): nullopt when the
    // text is not an object holding "table_name" and "data" (the caller reads it another way);
    // otherwise fromJson's answer for the same object, its exceptions included.
    static std::optional<SyncRow> fromJsonText(std::string_view text);

    friend bool operator==(const SyncRow&, const SyncRow&) = default;
};

struct EncryptedSyncRow {
    std::string tableName;
    std::string rowId;
    std::string encryptedData;  // base64
    std::string nonce;          // base64
    std::string authTag;        // base64
    DateTime updatedAt;         // UTC
    bool deleted = false;
    std::int64_t rowVersion = 1;
    std::int64_t baseVersion = 0;
    std::optional<std::string> lastWriterDeviceId;
    std::optional<std::int64_t> serverSeq;  // only on rows read from the backend

    // The sent wire object (no "server_seq"); the updated time normalised without a fallback.
    Json toJson() const;
    // Reads a backend row. Throws SyncFormatException / SyncTypeError.
    static EncryptedSyncRow fromJson(const Json& map);
    // The same, moving the cipher texts out of `map` (a page being taken apart); the other members
    // are left as they were.
    static EncryptedSyncRow fromJson(Json&& map);

    friend bool operator==(const EncryptedSyncRow&, const EncryptedSyncRow&) = default;
};

// A decimal integer with an optional sign, nothing else; nullopt otherwise or on overflow.
std::optional<std::int64_t> parseDecimalInt(std::string_view text);

}  // namespace kestrova::cloud_sync
