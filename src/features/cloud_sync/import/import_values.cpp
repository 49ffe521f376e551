/*
 * Turns the loosely typed JSON of a row into C++ values. The readers that take a key go through
 * dataValue, which folds a missing key, a null and a map that is no object into one JSON null, so
 * a single null test covers all three. They report a wrong kind through wrongKind, which throws
 * with the key in the message. The lenient readers take a value that was already looked up and
 * answer with none or a default for kinds they do not expect.
 */
#include "features/cloud_sync/import/import_values.h"

#include <cmath>

#include "core/text/whitespace.h"
#include "db/tables/row_import_helpers.h"
#include "features/cloud_sync/models/import_value_readers.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

// Static, because dataValue hands out a reference to it; a local value would be gone by the time
// the caller read it.
const Json& nullJson() {
    static const Json value(nullptr);
    return value;
}

std::string kindOf(const Json& value) {
    return value.is_null() ? "null" : value.type_name();
}

// Being noreturn, it lets a reader such as readWholeNumber end with this call and no return
// statement. A number where text is due ends in "must be text, not number".
[[noreturn]] void wrongKind(std::string_view key, const char* expected, const Json& value) {
    throw SyncTypeError(std::string(key) + " must be " + expected + ", not " + kindOf(value));
}

// The limit lies just under 2^63 (about 9.223e18), because casting a double outside the 64-bit
// range is undefined. NaN and the infinities fail the first test.
bool fitsInt64(double value) {
    return std::isfinite(value) && std::fabs(value) < 9.2e18;
}

}  // namespace

// The reference points into `data`, or to the shared null, so the map must outlive the result.
const Json& dataValue(const Json& data, std::string_view key) {
    if (!data.is_object()) {
        return nullJson();
    }
    const auto it = data.find(key);
    return it == data.end() ? nullJson() : *it;
}

bool hasKey(const Json& data, std::string_view key) {
    return data.is_object() && data.contains(key);
}

std::optional<DateTime> parseSyncDateTimeOrNull(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        throw SyncTypeError("A date must be text, not " + kindOf(value));
    }
    const auto& text = value.get_ref<const std::string&>();
    const std::optional<DateTime> parsed = parseSyncTime(text);
    if (!parsed) {
        throw SyncFormatException("Invalid date format: " + text);
    }
    return parsed;
}

std::optional<std::string> nonEmptyStringOrNull(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const std::string_view trimmed = text::jsTrim(value.get_ref<const std::string&>());
    if (trimmed.empty()) {
        return std::nullopt;
    }
    // The trimmed view borrows from the JSON string, so the result is copied out.
    return std::string(trimmed);
}

// Empty or blank text counts as present and comes back untrimmed, unlike in nonEmptyStringOrNull:
// a caller's value_or applies to a missing or null value, not to "".
std::optional<std::string> readText(const Json& data, std::string_view key) {
    const Json& value = dataValue(data, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        wrongKind(key, "text", value);
    }
    return value.get<std::string>();
}

std::optional<bool> readBool(const Json& data, std::string_view key) {
    const Json& value = dataValue(data, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_boolean()) {
        wrongKind(key, "a boolean", value);
    }
    return value.get<bool>();
}

std::optional<DateTime> readDate(const Json& data, std::string_view key) {
    const Json& value = dataValue(data, key);
    // Checked here so that the error names the key; the parser would reject the kind as well, but
    // knows no key.
    if (!value.is_null() && !value.is_string()) {
        wrongKind(key, "a date text", value);
    }
    return parseSyncDateTimeOrNull(value);
}

// 5 and 5.0 both give 5, while 5.5, the text "5" and a number out of range end at the throw on the
// last line.
std::optional<std::int64_t> readWholeNumber(const Json& data, std::string_view key) {
    const Json& value = dataValue(data, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        if (const auto n = intOrNull(value)) {
            return n;
        }
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        if (fitsInt64(d) && std::trunc(d) == d) {
            return static_cast<std::int64_t>(d);
        }
    }
    wrongKind(key, "a whole number", value);
}

std::optional<std::int64_t> readTruncatedNumber(const Json& data, std::string_view key) {
    const Json& value = dataValue(data, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    // Text has to be turned away here, since intOrNull would accept a decimal text. After this
    // test, none from intOrNull means a number that does not fit.
    if (!value.is_number()) {
        wrongKind(key, "a number", value);
    }
    const auto n = intOrNull(value);
    if (!n) {
        wrongKind(key, "a number in range", value);
    }
    return n;
}

std::optional<double> readReal(const Json& data, std::string_view key) {
    const Json& value = dataValue(data, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_number()) {
        wrongKind(key, "a number", value);
    }
    return value.get<double>();
}

std::string requireText(const Json& data, std::string_view key) {
    const Json& value = dataValue(data, key);
    if (!value.is_string()) {
        wrongKind(key, "text", value);
    }
    return value.get<std::string>();
}

// Any number but zero is true, so 2 counts. Of the texts only "1" and "true" in any letter case
// do: "TRUE" gives true, while "yes" and " true" give false.
bool boolOrFalse(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number()) {
        return value.get<double>() != 0.0;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "1") {
            return true;
        }
        if (text.size() == 4) {
            std::string lowered;
            for (const char c : text) {
                // Lowers ASCII letters by hand, so the result does not depend on the locale.
                lowered += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            }
            return lowered == "true";
        }
    }
    return false;
}

std::optional<std::int64_t> epochMillisOrNull(const Json& value) {
    if (value.is_number() || value.is_string()) {
        return readEpochMillis(value);
    }
    return std::nullopt;
}

// Text is trimmed but not parsed, so it comes back even when it holds no JSON; blank text, null,
// numbers and booleans give "{}".
std::string jsonTextOrEmptyObject(const Json& value) {
    if (value.is_string()) {
        const std::string_view trimmed = text::jsTrim(value.get_ref<const std::string&>());
        return trimmed.empty() ? "{}" : std::string(trimmed);
    }
    if (value.is_object() || value.is_array()) {
        // A value that cannot be written as text becomes "{}" here, so it does not fail the whole
        // row.
        try {
            return compactJson(value);
        } catch (const std::exception&) {
            return "{}";
        }
    }
    return "{}";
}

std::optional<std::int64_t> intOrNull(const Json& value) {
    return db::readNullableInt(value);
}

double finiteDoubleOrDefault(const Json& value, double fallback) {
    return db::readFiniteDouble(value, fallback);
}

}  // namespace kestrova::cloud_sync
