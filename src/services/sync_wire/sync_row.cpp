#include "services/sync_wire/sync_row.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

const Json* field(const Json& map, const char* key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

std::string typeName(const Json* value) {
    if (value == nullptr || value->is_null()) {
        return "null";
    }
    return value->type_name();
}

std::string requireString(const Json& map, const char* key) {
    const Json* value = field(map, key);
    if (value == nullptr || !value->is_string()) {
        throw SyncTypeError(std::string(key) + " must be a string, not " + typeName(value));
    }
    return value->get<std::string>();
}

bool requireBool(const Json& map, const char* key) {
    const Json* value = field(map, key);
    if (value == nullptr || !value->is_boolean()) {
        throw SyncTypeError(std::string(key) + " must be a boolean, not " + typeName(value));
    }
    return value->get<bool>();
}

std::optional<std::string> optionalString(const Json& map, const char* key) {
    const Json* value = field(map, key);
    if (value == nullptr || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw SyncTypeError(std::string(key) + " must be a string or null, not " + typeName(value));
    }
    return value->get<std::string>();
}

DateTime requireTime(const Json& map, const char* key) {
    const std::string text = requireString(map, key);
    const std::optional<DateTime> time = parseSyncTime(text);
    if (!time) {
        throw SyncFormatException("Invalid date format: " + text);
    }
    return *time;
}

std::optional<std::int64_t> truncated(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::trunc(value));
}

// Integer as it is, another number truncated (when allowed), decimal text parsed.
std::optional<std::int64_t> readVersionLike(const Json* value, bool truncateNumbers) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_number_integer()) {
        if (value->is_number_unsigned() &&
            value->get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::numeric_limits<std::int64_t>::max();
        }
        return value->get<std::int64_t>();
    }
    if (value->is_number_float()) {
        return truncateNumbers ? truncated(value->get<double>()) : std::nullopt;
    }
    if (value->is_string()) {
        return parseDecimalInt(value->get_ref<const std::string&>());
    }
    return std::nullopt;
}

}  // namespace

std::string rowKey(std::string_view tableName, std::string_view rowId) {
    std::string key(tableName);
    key += "::";
    key += rowId;
    return key;
}

DateTime normalizeSyncTimestamp(const DateTime& time, const std::optional<DateTime>& fallback) {
    const DateTime utc = time.toUtc();
    const int year = utc.year();
    if (year >= 1 && year <= 9999) {
        return utc;
    }
    return fallback ? *fallback : DateTime::nowUtc();
}

std::string syncTimeText(const DateTime& time) {
    return time.toUtc().toIso8601String();
}

std::string SyncRowsDownloadCursor::toString() const {
    return "(" + syncTimeText(updatedAt) + ", " + tableName + ", " + rowId + ")";
}

std::optional<DateTime> parseSyncTime(std::string_view text) {
    const std::optional<DateTime> parsed = parseIso8601(text);
    if (!parsed) {
        return std::nullopt;
    }
    return parsed->toUtc();
}

std::string compactJson(const Json& value) {
    return jsonText(value);
}

std::optional<std::int64_t> parseDecimalInt(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::string_view digits = text;
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || digits.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

SyncRow::SyncRow(std::string tableName, std::string rowId, Json data, const DateTime& updatedAt,
                 bool deleted, std::int64_t version, std::optional<std::string> lastWriterDeviceId)
    : tableName(std::move(tableName)),
      rowId(std::move(rowId)),
      data(std::move(data)),
      updatedAt(updatedAt.toUtc()),
      deleted(deleted),
      version(version),
      lastWriterDeviceId(std::move(lastWriterDeviceId)) {}

Json SyncRow::toJson() const {
    Json json = Json::object();
    json["table_name"] = tableName;
    json["row_id"] = rowId;
    json["data"] = data;
    json["updated_at"] = syncTimeText(updatedAt);
    json["deleted"] = deleted;
    json["version"] = version;
    json["last_writer_device_id"] = lastWriterDeviceId ? Json(*lastWriterDeviceId) : Json(nullptr);
    return json;
}

std::string SyncRow::toJsonText() const {
    // Reserved for the usual row (short members around a few long texts), so the text of a note
    // is not copied again at every doubling.
    std::size_t estimate = 200 + tableName.size() + rowId.size();
    if (data.is_object()) {
        for (const auto& [key, value] : data.get_ref<const Json::object_t&>()) {
            estimate += key.size() + 8 +
                        (value.is_string() ? value.get_ref<const std::string&>().size() + 8 : 16);
        }
    }
    std::string out;
    out.reserve(estimate);
    appendJsonText(out);
    return out;
}

void SyncRow::appendJsonText(std::string& out) const {
    out += "{\"table_name\":";
    appendJsonString(out, tableName);
    out += ",\"row_id\":";
    appendJsonString(out, rowId);
    out += ",\"data\":";
    kestrova::appendJsonText(out, data);
    out += ",\"updated_at\":";
    appendJsonString(out, syncTimeText(updatedAt));
    out += deleted ? ",\"deleted\":true,\"version\":" : ",\"deleted\":false,\"version\":";
    out += std::to_string(version);
    out += ",\"last_writer_device_id\":";
    if (lastWriterDeviceId) {
        appendJsonString(out, *lastWriterDeviceId);
    } else {
        out += "null";
    }
    out += '}';
}

namespace {

// The text of a string member, moved out of members the caller gives up.
std::string stringOf(const Json& value) {
    return value.get<std::string>();
}
std::string stringOf(Json& value) {
    return std::move(value.get_ref<std::string&>());
}

// Every field but the data map, which the callers copy or move in; `field` finds a member (null
// when absent), as a pointer to const where the members must stay as they are.
template <typename Field>
SyncRow rowWithoutData(const Field& field) {
    const auto* data = field("data");
    if (data == nullptr || !data->is_object()) {
        const Json* table = field("table_name");
        const std::string tableText =
            table == nullptr || table->is_null()
                ? "null"
                : (table->is_string() ? table->get<std::string>() : table->dump());
        throw SyncFormatException("data must be a map for table " + tableText);
    }
    const auto requireString = [&](const char* key) {
        auto* value = field(key);
        if (value == nullptr || !value->is_string()) {
            throw SyncTypeError(std::string(key) + " must be a string, not " + typeName(value));
        }
        return stringOf(*value);
    };
    // Integers and decimal texts only: 2.5 or "seven" fall back to 1, like a missing version.
    const std::int64_t version =
        std::max<std::int64_t>(1, readVersionLike(field("version"), false).value_or(1));
    SyncRow row;
    row.tableName = requireString("table_name");
    row.rowId = requireString("row_id");
    const std::string updated = requireString("updated_at");
    const std::optional<DateTime> time = parseSyncTime(updated);
    if (!time) {
        throw SyncFormatException("Invalid date format: " + updated);
    }
    row.updatedAt = *time;
    const Json* deleted = field("deleted");
    if (deleted == nullptr || !deleted->is_boolean()) {
        throw SyncTypeError(std::string("deleted must be a boolean, not ") + typeName(deleted));
    }
    row.deleted = deleted->template get<bool>();
    row.version = version;
    auto* writer = field("last_writer_device_id");
    if (writer != nullptr && !writer->is_null()) {
        if (!writer->is_string()) {
            throw SyncTypeError(
                std::string("last_writer_device_id must be a string or null, not ") +
                typeName(writer));
        }
        row.lastWriterDeviceId = stringOf(*writer);
    }
    return row;
}

SyncRow rowWithoutData(const Json& map) {
    if (!map.is_object()) {
        throw SyncTypeError("A sync row must be a JSON object");
    }
    return rowWithoutData([&map](const char* key) { return field(map, key); });
}

}  // namespace

std::optional<SyncRow> SyncRow::fromJsonText(std::string_view text) {
    // The members fromJson reads, each the last of its key; the others are not kept.
    static constexpr std::array<std::string_view, 7> kKeys = {
        "table_name",           "row_id", "data", "updated_at", "deleted", "version",
        "last_writer_device_id"};
    std::array<std::optional<Json>, kKeys.size()> members;
    const bool object = readJsonObjectMembers<Json>(text, [&](std::string&& key, Json&& value) {
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            if (key == kKeys[i]) {
                members[i] = std::move(value);
                return;
            }
        }
    });
    if (!object || !members[0] || !members[2]) {
        return std::nullopt;
    }
    // Not const: the texts are moved into the row.
    const auto find = [&members](std::string_view key) -> Json* {
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            if (key == kKeys[i]) {
                return members[i] ? &*members[i] : nullptr;
            }
        }
        return nullptr;
    };
    SyncRow row = rowWithoutData(find);
    row.data = std::move(*members[2]);
    return row;
}

SyncRow SyncRow::fromJson(const Json& map) {
    SyncRow row = rowWithoutData(map);
    row.data = *field(map, "data");
    return row;
}

SyncRow SyncRow::fromJson(Json&& map) {
    SyncRow row = rowWithoutData(map);
    row.data = std::move(*map.find("data"));
    return row;
}

Json EncryptedSyncRow::toJson() const {
    Json json = Json::object();
    json["table_name"] = tableName;
    json["row_id"] = rowId;
    json["encrypted_data"] = encryptedData;
    json["nonce"] = nonce;
    json["auth_tag"] = authTag;
    json["updated_at"] = syncTimeText(normalizeSyncTimestamp(updatedAt));
    json["deleted"] = deleted;
    json["row_version"] = rowVersion;
    json["base_version"] = baseVersion;
    json["last_writer_device_id"] = lastWriterDeviceId ? Json(*lastWriterDeviceId) : Json(nullptr);
    return json;
}

namespace {

// optionalString, moving the text out of a map the caller gives up.
template <typename Map>
std::optional<std::string> takeOptionalString(Map& map, const char* key) {
    const Json* value = field(map, key);
    if (value == nullptr || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw SyncTypeError(std::string(key) + " must be a string or null, not " + typeName(value));
    }
    if constexpr (std::is_const_v<Map>) {
        return value->template get<std::string>();
    } else {
        return std::move(*map.find(key)->template get_ptr<std::string*>());
    }
}

// The cipher texts are most of a page's bytes: read once, moved into the row.
template <typename Map>
EncryptedSyncRow readBackendRow(Map& map) {
    if (!map.is_object()) {
        throw SyncTypeError("A backend sync row must be a JSON object");
    }
    std::optional<std::string> cipher = takeOptionalString(map, "encrypted_data");
    std::optional<std::string> nonce = takeOptionalString(map, "nonce");
    std::optional<std::string> tag = takeOptionalString(map, "auth_tag");
    if (!cipher || !nonce || !tag) {
        const Json* rowId = field(map, "row_id");
        const std::string rowText =
            rowId == nullptr || rowId->is_null()
                ? "null"
                : (rowId->is_string() ? rowId->get<std::string>() : rowId->dump());
        throw SyncFormatException("Missing encrypted fields for row " + rowText);
    }
    EncryptedSyncRow row;
    row.encryptedData = std::move(*cipher);
    row.nonce = std::move(*nonce);
    row.authTag = std::move(*tag);
    row.rowVersion =
        std::max<std::int64_t>(1, readVersionLike(field(map, "row_version"), true).value_or(1));
    row.baseVersion = std::max<std::int64_t>(
        0, readVersionLike(field(map, "base_version"), true).value_or(row.rowVersion - 1));
    row.tableName = requireString(map, "table_name");
    row.rowId = requireString(map, "row_id");
    row.updatedAt = requireTime(map, "updated_at");
    row.deleted = requireBool(map, "deleted");
    row.lastWriterDeviceId = optionalString(map, "last_writer_device_id");
    row.serverSeq = readVersionLike(field(map, "server_seq"), true);
    return row;
}

}  // namespace

EncryptedSyncRow EncryptedSyncRow::fromJson(const Json& map) {
    return readBackendRow(map);
}

EncryptedSyncRow EncryptedSyncRow::fromJson(Json&& map) {
    return readBackendRow(map);
}

}  // namespace kestrova::cloud_sync
