// The values that cross the boundary to SQLite: the raw SQL value (null, integer, real, text,
// blob), the six column kinds with their write and read rules, and the text, literal, JSON and
// hash forms that the generated row types use. The rules are a stored format: a date-time is
// whole seconds since the epoch (cut toward zero) and reads back as local time; a boolean is 1/0
// and reads false only for 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/time/date_time.h"

namespace kestrova::db {

using Blob = std::vector<std::uint8_t>;

// One value as SQLite binds or returns it. Booleans and date-times travel as integers.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

// A text bound where it lies, without a copy into a SqlValue first: the caller keeps it alive
// until the statement has run (a long note's forms, megabytes each, were copied for every bind).
struct TextInPlace {
    std::string_view text;
};
using BoundValue = std::variant<SqlValue, TextInPlace>;

enum class ColumnKind { integer, real, text, boolean, dateTime, blob };

// "INTEGER", "REAL", "TEXT" or "BLOB".
std::string_view sqlTypeName(ColumnKind kind) noexcept;

inline bool isSqlNull(const SqlValue& value) noexcept {
    return std::holds_alternative<std::nullptr_t>(value);
}

// The C++ type that holds each kind in a row.
template <typename T>
struct KindOf;
template <>
struct KindOf<std::int64_t> {
    static constexpr ColumnKind value = ColumnKind::integer;
};
template <>
struct KindOf<double> {
    static constexpr ColumnKind value = ColumnKind::real;
};
template <>
struct KindOf<std::string> {
    static constexpr ColumnKind value = ColumnKind::text;
};
template <>
struct KindOf<bool> {
    static constexpr ColumnKind value = ColumnKind::boolean;
};
template <>
struct KindOf<DateTime> {
    static constexpr ColumnKind value = ColumnKind::dateTime;
};
template <>
struct KindOf<Blob> {
    static constexpr ColumnKind value = ColumnKind::blob;
};

// Write rules: the value bound for a member of each kind.
inline SqlValue toSqlValue(std::int64_t value) {
    return value;
}
inline SqlValue toSqlValue(double value) {
    return value;
}
inline SqlValue toSqlValue(std::string value) {
    return value;
}
inline SqlValue toSqlValue(bool value) {
    return std::int64_t{value ? 1 : 0};
}
// Whole seconds: the instant's milliseconds divided by 1000, cut toward zero.
SqlValue toSqlValue(const DateTime& value);
inline SqlValue toSqlValue(Blob value) {
    return value;
}
template <typename T>
SqlValue toSqlValue(const std::optional<T>& value) {
    return value ? toSqlValue(*value) : SqlValue(nullptr);
}

// Read rules. The value must not be SQL NULL; a value the kind cannot take throws
// RowMappingError (a text that is no integer in an integer column, a real column given text,
// a date-time outside the supported range).
std::int64_t readInteger(const SqlValue& value);
double readReal(const SqlValue& value);
std::string readText(const SqlValue& value);
bool readBoolean(const SqlValue& value);
DateTime readDateTime(const SqlValue& value);
Blob readBlob(const SqlValue& value);

template <typename T>
T readAs(const SqlValue& value);
template <>
inline std::int64_t readAs<std::int64_t>(const SqlValue& v) {
    return readInteger(v);
}
template <>
inline double readAs<double>(const SqlValue& v) {
    return readReal(v);
}
template <>
inline std::string readAs<std::string>(const SqlValue& v) {
    return readText(v);
}
template <>
inline bool readAs<bool>(const SqlValue& v) {
    return readBoolean(v);
}
template <>
inline DateTime readAs<DateTime>(const SqlValue& v) {
    return readDateTime(v);
}
template <>
inline Blob readAs<Blob>(const SqlValue& v) {
    return readBlob(v);
}

// Text forms inside a row's text: texts bare, "true"/"false", reals in shortest round-trip
// form with ".0" for whole numbers, date-times as "2024-03-05 07:08:09.123" (+ "Z" in UTC),
// blobs as "[1, 2, 3]", null as "null".
inline std::string valueText(std::int64_t value) {
    return std::to_string(value);
}
std::string valueText(double value);
inline std::string valueText(const std::string& value) {
    return value;
}
inline std::string valueText(bool value) {
    return value ? "true" : "false";
}
inline std::string valueText(const DateTime& value) {
    return value.toString();
}
std::string valueText(const Blob& value);
template <typename T>
std::string valueText(const std::optional<T>& value) {
    return value ? valueText(*value) : std::string("null");
}
// The text of a raw SQL value in the same style.
std::string sqlValueText(const SqlValue& value);

// JSON forms: numbers, strings, booleans, date-times as integer milliseconds since the epoch,
// blobs as arrays of byte values, null as null.
using Json = nlohmann::ordered_json;
inline Json valueJson(std::int64_t value) {
    return value;
}
inline Json valueJson(double value) {
    return value;
}
inline Json valueJson(const std::string& value) {
    return value;
}
inline Json valueJson(bool value) {
    return value;
}
inline Json valueJson(const DateTime& value) {
    return value.epochMillis();
}
Json valueJson(const Blob& value);
template <typename T>
Json valueJson(const std::optional<T>& value) {
    return value ? valueJson(*value) : Json(nullptr);
}

// An SQL literal for column defaults: NULL, decimal numbers (reals as in valueText), texts in
// single quotes with quotes doubled, blobs as X'..'.
std::string sqlLiteral(const SqlValue& value);

// Hashes that agree with equality: blobs by content, date-times by instant and zone.
std::size_t hashOf(const SqlValue& value) noexcept;
inline std::size_t hashOf(std::int64_t value) noexcept {
    return std::hash<std::int64_t>()(value);
}
inline std::size_t hashOf(double value) noexcept {
    return std::hash<double>()(value);
}
inline std::size_t hashOf(const std::string& value) noexcept {
    return std::hash<std::string>()(value);
}
inline std::size_t hashOf(bool value) noexcept {
    return value ? 1231 : 1237;
}
inline std::size_t hashOf(const DateTime& value) noexcept {
    return std::hash<DateTime>()(value);
}
std::size_t hashOf(const Blob& value) noexcept;
template <typename T>
std::size_t hashOf(const std::optional<T>& value) noexcept {
    return value ? hashOf(*value) : 0x9e3779b9U;
}

inline void hashCombine(std::size_t& seed, std::size_t value) noexcept {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace kestrova::db
