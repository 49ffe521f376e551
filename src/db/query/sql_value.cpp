/*
 * Converts between SqlValue, the form in which SQLite values travel, and the C++ types of row
 * fields, and renders values as message text, JSON, SQL literals and hashes. The read functions
 * accept some other kinds than their own, each by its own rules, and end in cannotRead, which
 * throws RowMappingError, for the rest. Null is refused by every one of them. Date-times are held
 * as whole seconds, so they pass through the integer functions.
 */
#include "db/query/sql_value.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "core/text/number_text.h"
#include "core/text/utf.h"
#include "db/query/errors.h"

namespace kestrova::db {
namespace {

constexpr std::int64_t kMillisPerSecond = 1000;

// Marked noreturn so that the readers can end in this call without a return value.
[[noreturn]] void cannotRead(std::string_view kind, const SqlValue& value) {
    throw RowMappingError("Cannot read " + sqlValueText(value) + " as " + std::string(kind));
}

// A decimal integer with optional surrounding white space and sign; nothing else.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Reached with nothing left for empty or blank text and for a lone sign. A second sign or a
    // space after the sign fails in the digit loop instead.
    if (text.empty()) {
        return std::nullopt;
    }
    // Accumulate toward the negative side so that INT64_MIN parses.
    std::int64_t result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        // Tests before multiplying, as signed overflow is undefined. At -922337203685477580 a
        // digit 8 passes and gives exactly INT64_MIN; for a digit 9 the bound is
        // -922337203685477579, so the text is refused.
        if (result < (std::numeric_limits<std::int64_t>::min() + digit) / 10) {
            return std::nullopt;
        }
        result = result * 10 - digit;
    }
    if (!negative) {
        // INT64_MIN has no positive counterpart: "9223372036854775808" is refused, while the same
        // digits with a minus sign are read.
        if (result == std::numeric_limits<std::int64_t>::min()) {
            return std::nullopt;
        }
        result = -result;
    }
    return result;
}

}  // namespace

std::string_view sqlTypeName(ColumnKind kind) noexcept {
    switch (kind) {
        case ColumnKind::real:
            return "REAL";
        case ColumnKind::text:
            return "TEXT";
        case ColumnKind::blob:
            return "BLOB";
        case ColumnKind::integer:
        case ColumnKind::boolean:
        case ColumnKind::dateTime:
            break;
    }
    return "INTEGER";
}

// The milliseconds are lost for good: 1999 is stored as 1 and read back as 1000, and -1500 is
// stored as -1.
SqlValue toSqlValue(const DateTime& value) {
    return value.epochMillis() / kMillisPerSecond;  // integer division cuts toward zero
}

// A real loses its fraction, so 3.7 reads as 3 and -2.7 as -2, but the text "3.7" is refused
// because only whole decimal numbers parse.
std::int64_t readInteger(const SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        // Doubles of magnitude 2^63 and above do not fit.
        if (!std::isfinite(*d) || std::fabs(*d) >= 9223372036854775808.0) {
            cannotRead("an integer", value);
        }
        // The range test has to come first: casting a double that does not fit is undefined
        // behaviour.
        return static_cast<std::int64_t>(std::trunc(*d));
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        if (const auto parsed = parseDecimalInteger(*s)) {
            return *parsed;
        }
    }
    cannotRead("an integer", value);
}

// Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992. Text is refused
// even when it holds a number, unlike in readInteger.
double readReal(const SqlValue& value) {
    if (const auto* d = std::get_if<double>(&value)) {
        return *d;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return static_cast<double>(*i);
    }
    cannotRead("a real", value);
}

// A blob's bytes are taken over as they are, with no check that they form UTF-8. Numbers come back
// in the form sqlValueText gives them.
std::string readText(const SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    if (const auto* b = std::get_if<Blob>(&value)) {
        return std::string(b->begin(), b->end());
    }
    if (isSqlNull(value)) {
        cannotRead("a text", value);
    }
    return sqlValueText(value);
}

// Only numbers can read as false. Every text or blob is true whatever it holds, the text "0"
// included.
bool readBoolean(const SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i != 0;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return *d != 0.0;
    }
    if (isSqlNull(value)) {
        cannotRead("a boolean", value);
    }
    return true;
}

DateTime readDateTime(const SqlValue& value) {
    const std::int64_t seconds = readInteger(value);
    const std::int64_t limit = DateTime::kMaxMillis / kMillisPerSecond;
    // The limit is compared in seconds, before the multiplication below, so that the product
    // cannot overflow.
    if (seconds < -limit || seconds > limit) {
        cannotRead("a date-time", value);
    }
    return DateTime::fromMillis(seconds * kMillisPerSecond, false);
}

// Text gives one byte per UTF-16 unit, not its UTF-8 bytes: U+00E9 becomes the single byte E9, and
// U+20AC keeps only AC. Numbers are refused.
Blob readBlob(const SqlValue& value) {
    if (const auto* b = std::get_if<Blob>(&value)) {
        return *b;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        // Each UTF-16 code unit, cut to its low eight bits.
        const std::u16string units = text::toUtf16(*s);
        Blob bytes;
        bytes.reserve(units.size());
        for (const char16_t unit : units) {
            bytes.push_back(static_cast<std::uint8_t>(unit & 0xff));
        }
        return bytes;
    }
    cannotRead("a blob", value);
}

std::string valueText(double value) {
    return text::realToString(value);
}

std::string valueText(const Blob& value) {
    std::string text = "[";
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        // std::to_string takes the byte as an int, so bytes 1 and 255 print as "[1, 255]" and not
        // as characters.
        text += std::to_string(value[i]);
    }
    return text + "]";
}

std::string sqlValueText(const SqlValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::nullptr_t>) {
                return "null";
            } else {
                return valueText(v);
            }
        },
        value);
}

Json valueJson(const Blob& value) {
    // Starts as an array so that an empty blob gives [] and not null.
    Json array = Json::array();
    for (const std::uint8_t byte : value) {
        array.push_back(byte);
    }
    return array;
}

// Doubles each quote inside a text, so O'Brien becomes 'O''Brien', and writes a blob as two hex
// digits per byte, high half first: bytes 10 and 255 give X'0AFF'.
std::string sqlLiteral(const SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        std::string quoted = "'";
        for (const char c : *s) {
            quoted += c;
            if (c == '\'') {
                quoted += '\'';
            }
        }
        return quoted + "'";
    }
    if (const auto* b = std::get_if<Blob>(&value)) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string hex = "X'";
        for (const std::uint8_t byte : *b) {
            hex += kHex[byte >> 4];
            hex += kHex[byte & 0xf];
        }
        return hex + "'";
    }
    if (isSqlNull(value)) {
        return "NULL";
    }
    return sqlValueText(value);
}

std::size_t hashOf(const Blob& value) noexcept {
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
}

// The kind of the value is not mixed in, so values of different kinds may share a hash and a
// comparison has to tell them apart.
std::size_t hashOf(const SqlValue& value) noexcept {
    return std::visit(
        [](const auto& v) -> std::size_t {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::nullptr_t>) {
                return 0x9e3779b9U;
            } else {
                return hashOf(v);
            }
        },
        value);
}

}  // namespace kestrova::db
