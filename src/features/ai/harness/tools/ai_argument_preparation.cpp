// Turning the loosely typed arguments models write into the types the schema asks for ("12" for
// an integer, "TRUE" for a boolean, a Python dictionary for an object), then validating them.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/json/json_reader.h"
#include "core/text/case.h"
#include "core/text/number_text.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/tools/ai_function_registry.h"
#include "features/ai/harness/tools/ai_python_literal.h"

namespace kestrova::ai {
namespace {

// The result is empty when "type" is absent or is not a string, for example a list of types.
// convert then hands the value back as it is and passesType accepts it, so such a schema goes
// without a type check.
std::string schemaType(const Json& schema) {
    const auto type = schema.find("type");
    return type != schema.end() && type->is_string() ? type->get<std::string>() : std::string();
}

// The pointer leads into the schema itself, so it may be used only while that schema lives; the
// same holds for listEntry.
const Json* mapEntry(const Json& schema, const char* key) {
    const auto found = schema.find(key);
    return found != schema.end() && found->is_object() ? &*found : nullptr;
}

const Json* listEntry(const Json& schema, const char* key) {
    const auto found = schema.find(key);
    return found != schema.end() && found->is_array() ? &*found : nullptr;
}

// Optional sign, then decimal digits or "0x" and hexadecimal digits.
std::optional<std::int64_t> readInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // The size test asks for at least one character after the prefix. "0x1F" is read as 31 and
    // "-0x10" as -16, while a bare "0x" stays decimal, stops at the "x" and is rejected by the end
    // check below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // The magnitude is read unsigned because the smallest 64-bit integer has a magnitude one above
    // the largest positive value. That is also why the limit below grows by one for a negative
    // number.
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // from_chars stops at the first character that is no digit of the base, so the end must be
    // compared too: without that, "12abc" would pass as 12. Overflow of 64 bits and a second sign,
    // as in "+-5", come back as errors.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > limit + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    if (negative) {
        // A magnitude of 9223372036854775808 has no positive counterpart in int64_t, so negating
        // it after the cast would overflow. The minimum is returned directly instead.
        return magnitude == limit + 1 ? std::numeric_limits<std::int64_t>::min()
                                      : -static_cast<std::int64_t>(magnitude);
    }
    return static_cast<std::int64_t>(magnitude);
}

std::optional<Json> wholeReal(double x) {
    // The bound lies just below 2^63 (about 9.223e18), which keeps the cast defined. 12.0 gives
    // 12; 12.5, infinities and NaN give nothing.
    if (std::isfinite(x) && std::trunc(x) == x && std::fabs(x) < 9.2e18) {
        return Json(static_cast<std::int64_t>(x));
    }
    return std::nullopt;
}

// JSON first; a text that is no JSON is read as a Python-style literal.
std::optional<Json> readStructured(std::string_view text) {
    text = text::trim(text);
    Json value = readJsonOrDiscarded<Json>(text);
    if (!value.is_discarded()) {
        return value;
    }
    return AiPythonLiteral::parse(text);
}

// An empty or unfamiliar type name passes, so only the six names here restrict a value. "number"
// also takes integers, but "integer" refuses a 12.0 held as a real, which convert has turned into
// 12 beforehand.
bool passesType(const Json& value, const std::string& type) {
    if (type == "string") {
        return value.is_string();
    }
    if (type == "integer") {
        return value.is_number_integer();
    }
    if (type == "number") {
        return value.is_number();
    }
    if (type == "boolean") {
        return value.is_boolean();
    }
    if (type == "array") {
        return value.is_array();
    }
    if (type == "object") {
        return value.is_object();
    }
    return true;
}

// There is no error path here: a value that cannot be turned into the wanted type is handed back,
// and the checks in prepareArguments report it. A new conversion must keep to this, or the model
// would lose the message about its own input.
Json convert(const Json& value, const Json& schema) {
    const std::string type = schemaType(schema);
    if (type == "integer") {
        if (value.is_number_float()) {
            return wholeReal(value.get<double>()).value_or(value);
        }
        if (value.is_string()) {
            const std::string_view text = text::trim(value.get_ref<const std::string&>());
            // The integer reading goes first because a double holds integers exactly only up to
            // 2^53, so a long id would lose digits on the way through a real. A text read as a
            // real counts only if it is whole: 12.0 becomes 12, while for 12.5 the original text
            // stays and fails the type check.
            if (const auto integer = readInteger(text)) {
                return Json(*integer);
            }
            if (const auto real = text::parseNumber(text)) {
                return wholeReal(*real).value_or(value);
            }
        }
        return value;
    }
    if (type == "number") {
        if (value.is_string()) {
            const std::string_view text = text::trim(value.get_ref<const std::string&>());
            // Trying the integer first makes "12" the integer 12 rather than the real 12.0, and
            // keeps large values exact.
            if (const auto integer = readInteger(text)) {
                return Json(*integer);
            }
            if (const auto real = text::parseNumber(text)) {
                return Json(*real);
            }
        }
        return value;
    }
    if (type == "boolean") {
        if (value.is_string()) {
            const std::string lower =
                text::toLower(text::trim(value.get_ref<const std::string&>()));
            if (lower == "true" || lower == "false") {
                return Json(lower == "true");
            }
        }
        return value;
    }
    if (type == "string") {
        Json out = value.is_number() || value.is_boolean() ? Json(plainText(value)) : value;
        // The match ignores case and the spaces around the value, and the schema's own spelling is
        // returned: " Open " becomes "open" if that is the member. The enum check in
        // prepareArguments compares exactly and relies on this. Without a match the text stays and
        // is reported there.
        if (const Json* members = listEntry(schema, "enum"); members && out.is_string()) {
            const std::string wanted = text::toLower(text::trim(out.get_ref<const std::string&>()));
            for (const auto& member : *members) {
                if (member.is_string() && text::toLower(member.get<std::string>()) == wanted) {
                    return member;
                }
            }
        }
        return out;
    }
    if (type == "object") {
        // Text that does not begin with a brace is not parsed at all, and a parse result counts
        // only if it is an object. Members inside the object are taken as read; their own schemas
        // are not applied.
        if (value.is_string() && text::trim(value.get_ref<const std::string&>()).starts_with("{")) {
            if (auto read = readStructured(value.get<std::string>()); read && read->is_object()) {
                return std::move(*read);
            }
        }
        return value;
    }
    if (type == "array") {
        // A list can come from three forms: the text of a list, a text with commas, or a single
        // value that gets wrapped. Each form ends in the item conversion below when the schema
        // describes its items.
        Json current = value;
        if (value.is_string()) {
            const std::string_view text = text::trim(value.get_ref<const std::string&>());
            // Text with an opening bracket does not fall through to the comma split. If it cannot
            // be read, as with "[1, 2", it stays a string and fails the type check instead of
            // turning into odd pieces such as "[1".
            if (text.starts_with("[")) {
                auto read = readStructured(text);
                if (!read) {
                    return value;
                }
                current = std::move(*read);
            } else if (text.find(',') != std::string_view::npos) {
                current = Json::array();
                std::string_view rest = text;
                while (true) {
                    const std::size_t comma = rest.find(',');
                    // Empty pieces are kept: "a,,b" gives "a", "" and "b", and "a," gives "a" and
                    // "". For the last piece comma is npos, so substr takes all that remains.
                    current.push_back(std::string(text::trim(rest.substr(0, comma))));
                    if (comma == std::string_view::npos) {
                        break;
                    }
                    rest.remove_prefix(comma + 1);
                }
            }
        }
        const Json* items = mapEntry(schema, "items");
        if (current.is_array()) {
            if (!items) {
                return current;
            }
            Json out = Json::array();
            for (const auto& item : current) {
                // The items are still strings after a comma split, and this step gives them their
                // type: "1, 2" with integer items becomes ["1","2"] and then [1,2]. A null is kept
                // as null, so a typed item schema reports it later.
                out.push_back(item.is_null() ? item : convert(item, *items));
            }
            return out;
        }
        // A lone value is wrapped only if it fits the item type after conversion. With integer
        // items, 5 and "5" both become [5], while "abc" stays a string and is reported as not
        // being an array.
        if ((current.is_number() || current.is_string()) && items) {
            Json item = convert(current, *items);
            if (passesType(item, schemaType(*items))) {
                return Json::array({std::move(item)});
            }
        }
        return value;
    }
    return value;
}

// Same run-time type and equal; lists item by item.
bool same(const Json& a, const Json& b) {
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    // Integers and reals share the type name "number", and == treats 12 and 12.0 as equal. The
    // integer test is what makes a change from 12.0 to 12 count as a conversion.
    if (a.is_number_integer() != b.is_number_integer() || a.type_name() != b.type_name()) {
        return false;
    }
    return a == b;
}

// Builds the short type notes of the error reply: an array with integer items reads "array of
// integer", a string with an enum reads "string: a | b". An enum takes precedence over the item
// type.
std::string typeText(const Json& schema) {
    if (!schema.is_object()) {
        return "any";
    }
    const auto type = schema.find("type");
    const std::string written = type == schema.end() ? "null" : plainText(*type);
    if (const Json* members = listEntry(schema, "enum")) {
        std::string out = written + ": ";
        bool first = true;
        for (const auto& member : *members) {
            out += (first ? "" : " | ") + plainText(member);
            first = false;
        }
        return out;
    }
    if (written == "array") {
        if (const Json* items = mapEntry(schema, "items")) {
            return "array of " + typeText(*items);
        }
    }
    return written;
}

}  // namespace

// Converts first and then checks the converted values, so the required, unknown, type and enum
// rules see what the handler would receive. Errors are gathered rather than stopping at the first,
// which lets the model mend several in one retry. Arguments that are no object leave the values
// empty, and the required ones are then reported as missing.
AiPreparedArguments prepareArguments(const AiFunctionDefinition& definition,
                                     const Json& arguments) {
    AiPreparedArguments prepared;
    const Json* properties =
        definition.parameters.is_object() ? mapEntry(definition.parameters, "properties") : nullptr;
    auto schemaFor = [&](const std::string& name) -> const Json* {
        if (!properties) {
            return nullptr;
        }
        const auto found = properties->find(name);
        return found != properties->end() ? &*found : nullptr;
    };
    if (arguments.is_object()) {
        for (const auto& [name, value] : arguments.items()) {
            const Json* schema = schemaFor(name);
            // A null is copied without conversion. It counts as missing for a required argument
            // and is skipped by the type and enum checks for an optional one.
            if (schema && schema->is_object() && !value.is_null()) {
                Json converted = convert(value, *schema);
                if (!same(value, converted)) {
                    prepared.conversions.push_back(name + ": " + jsonTextForEstimate(value) +
                                                   " → " + jsonTextForEstimate(converted));
                }
                prepared.values[name] = std::move(converted);
            } else {
                prepared.values[name] = value;
            }
        }
    }
    const Json& parameters = definition.parameters;
    if (const Json* required =
            parameters.is_object() ? listEntry(parameters, "required") : nullptr) {
        std::vector<std::string> seen;
        for (const auto& entry : *required) {
            if (!entry.is_string()) {
                continue;
            }
            const std::string name = entry.get<std::string>();
            // A name that the schema lists twice as required is reported once.
            if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
                continue;
            }
            seen.push_back(name);
            const auto found = prepared.values.find(name);
            if (found == prepared.values.end() || found->is_null()) {
                prepared.errors.push_back("Missing required argument \"" + name + "\".");
            }
        }
    }
    if (parameters.is_object()) {
        const auto extra = parameters.find("additionalProperties");
        // Only an explicit false forbids extra arguments. If the key is absent or holds a schema,
        // unknown names are let through with their values as written.
        if (extra != parameters.end() && extra->is_boolean() && !extra->get<bool>()) {
            for (const auto& [name, value] : prepared.values.items()) {
                if (!schemaFor(name)) {
                    prepared.errors.push_back("Unknown argument \"" + name + "\".");
                }
            }
        }
    }
    for (const auto& [name, value] : prepared.values.items()) {
        const Json* schema = schemaFor(name);
        if (!schema || !schema->is_object() || value.is_null()) {
            continue;
        }
        const std::string type = schemaType(*schema);
        const auto written = schema->find("type");
        if (!passesType(value, type) && written != schema->end() && written->is_string()) {
            prepared.errors.push_back("Argument \"" + name + "\" must be " + type + ".");
            // Moving on keeps it to one error for this argument; a value of the wrong type would
            // otherwise fail the enum check as well.
            continue;
        }
        if (type == "array") {
            if (const Json* items = mapEntry(*schema, "items")) {
                const std::string itemType = schemaType(*items);
                // An empty list passes because the flag starts as true. Only the type of the items
                // is checked here, not an enum in the item schema.
                bool allPass = true;
                for (const auto& item : value) {
                    allPass = allPass && passesType(item, itemType);
                }
                if (!allPass) {
                    prepared.errors.push_back("Every item in \"" + name + "\" must be " + itemType +
                                              ".");
                    continue;
                }
            }
        }
        if (const Json* members = listEntry(*schema, "enum")) {
            bool found = false;
            for (const auto& member : *members) {
                found = found || member == value;
            }
            if (!found) {
                std::string list;
                for (const auto& member : *members) {
                    list += (list.empty() ? "" : ", ") + plainText(member);
                }
                prepared.errors.push_back("Argument \"" + name + "\" must be one of " + list + ".");
            }
        }
    }
    return prepared;
}

// The reply repeats the allowed arguments with their types beside the errors, so the model can
// correct the call without looking up the schema. The conversions made are not mentioned in it.
Json invalidArguments(const AiFunctionDefinition& definition, const AiPreparedArguments& prepared) {
    Json out = Json::object();
    out["ok"] = false;
    out["code"] = "invalid_arguments";
    out["recoverable"] = true;
    out["error"] = "Invalid function arguments. Correct the call and try again.";
    out["details"] = prepared.errors;
    Json allowed = Json::object();
    if (definition.parameters.is_object()) {
        if (const Json* properties = mapEntry(definition.parameters, "properties")) {
            for (const auto& [name, schema] : properties->items()) {
                allowed[name] = typeText(schema);
            }
        }
    }
    out["allowed_arguments"] = std::move(allowed);
    if (definition.example) {
        out["example"] = *definition.example;
        out["example_note"] =
            "The example shows the shape of a call. Its values are made up: put in your own from "
            "the request and your lookups.";
    }
    return out;
}

}  // namespace kestrova::ai
