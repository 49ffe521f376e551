/*
 * Measures, encodes, normalises and reads JSON values for the tool loop. Strict encoding fails on
 * text that is not valid UTF-8, and each caller here picks its own fallback: nothing, an empty
 * text or the plain text. Lengths are counted in UTF-16 code units although the strings hold
 * UTF-8, and both token estimates build on those counts. The canonical form makes maps comparable
 * whatever order their keys were added in, and the evidence lines are built from it.
 */
#include "features/ai/harness/tools/ai_json_text.h"

#include <algorithm>
#include <cmath>

#include "core/text/number_text.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {
namespace {

// Json keeps keys in insertion order, so the entries are sorted through pointers, leaving the
// value untouched and uncopied. {"b":1,"a":[2]} becomes {"a":[2],"b":1}. A dump on invalid UTF-8
// throws out of the recursion, and canonicalText catches it.
void writeCanonical(std::string& out, const Json& value) {
    if (value.is_object()) {
        std::vector<const std::pair<const std::string, Json>*> entries;
        entries.reserve(value.size());
        for (const auto& entry : value.get_ref<const Json::object_t&>()) {
            entries.push_back(&entry);
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto* a, const auto* b) { return a->first < b->first; });
        out += '{';
        bool first = true;
        for (const auto* entry : entries) {
            if (!first) {
                out += ',';
            }
            first = false;
            // Going through Json quotes and escapes the key, so a key containing a quote cannot
            // blur where it ends.
            out += Json(entry->first).dump();
            out += ':';
            writeCanonical(out, entry->second);
        }
        out += '}';
        return;
    }
    if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            writeCanonical(out, item);
        }
        out += ']';
        return;
    }
    out += value.dump();
}

// Units of a string written as JSON (quotes included), as the encoder escapes it: '"' and '\\'
// and the short control escapes take two units, other controls six, four-byte sequences two.
bool stringUnits(std::string_view text, std::size_t& units) {
    units += 2;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x80) {
            units += (byte == '"' || byte == '\\') ? 2 : 1;
            ++at;
            continue;
        }
        if (byte < 0x20) {
            const bool shortEscape =
                byte == '\b' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
            units += shortEscape ? 2 : 6;
            ++at;
            continue;
        }
        // Only bytes from 0x80 up get here. An invalid sequence ends the count, matching the
        // strict encoder, which refuses such text.
        const text::DecodedCodePoint point = text::decodeUtf8At(text, at);
        if (!point.valid) {
            return false;
        }
        units += point.codePoint > 0xFFFF ? 2 : 1;
        at += point.size;
    }
    return true;
}

// Adds to a running total that means nothing once false is returned. {"a":1,"b":"x"} counts 3 for
// braces and comma, 4 for each key with its colon, 1 for the number and 3 for "x": 15 in all.
bool valueUnits(const Json& value, std::size_t& units) {
    switch (value.type()) {
        case Json::value_t::object: {
            // The empty test keeps size() - 1 from wrapping around, which would count {} as one
            // unit instead of two.
            units += 2 + (value.empty() ? 0 : value.size() - 1);
            for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
                units += 1;  // ':'
                if (!stringUnits(key, units) || !valueUnits(item, units)) {
                    return false;
                }
            }
            return true;
        }
        case Json::value_t::array:
            units += 2 + (value.empty() ? 0 : value.size() - 1);
            for (const auto& item : value) {
                if (!valueUnits(item, units)) {
                    return false;
                }
            }
            return true;
        case Json::value_t::string:
            return stringUnits(value.get_ref<const std::string&>(), units);
        case Json::value_t::null:
            units += 4;
            return true;
        case Json::value_t::boolean:
            units += value.get<bool>() ? 4 : 5;
            return true;
        default:
            // Numbers are written in ASCII, so bytes and units agree.
            units += value.dump().size();
            return true;
    }
}

}  // namespace

std::optional<std::size_t> jsonTextUnits(const Json& value) {
    std::size_t units = 0;
    if (!valueUnits(value, units)) {
        return std::nullopt;
    }
    return units;
}

Json wellFormedJson(const Json& value) {
    if (value.is_string()) {
        return Json(text::toWellFormedUtf8(value.get_ref<const std::string&>()));
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& item : value) {
            out.push_back(wellFormedJson(item));
        }
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [key, item] : value.items()) {
            // Two keys that become equal after the replacement share one entry: the later value
            // wins, at the earlier key's place.
            out[text::toWellFormedUtf8(key)] = wellFormedJson(item);
        }
        return out;
    }
    return value;
}

std::optional<std::string> encodeJson(const Json& value) {
    try {
        // dump is strict by default and throws type_error on invalid UTF-8; that becomes an empty
        // optional here.
        return value.dump();
    } catch (const nlohmann::json::type_error&) {
        return std::nullopt;
    }
}

std::string jsonTextForEstimate(const Json& value) {
    auto text = encodeJson(value);
    return text ? std::move(*text) : plainText(value);
}

std::string jsonTextForFitting(const Json& value) {
    auto text = encodeJson(value);
    // No JSON value encodes to an empty text, so an empty return can only mean that encoding
    // failed.
    return text ? std::move(*text) : std::string();
}

std::string canonicalText(const Json& value) {
    std::string out;
    try {
        writeCanonical(out, value);
    } catch (const nlohmann::json::type_error&) {
        // Whatever out had gathered before the throw is dropped and the whole value is printed
        // afresh, with keys in insertion order rather than sorted.
        return plainText(value);
    }
    return out;
}

// Strings stay unquoted and unescaped even when nested, so the output is for reading and
// measuring, not for parsing: {"a":[1,"x"]} prints as {a: [1, x]}.
std::string plainText(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        // Signed and unsigned integers are read separately because an unsigned value may exceed
        // the int64 range.
        case Json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float:
            return text::realToString(value.get<double>());
        case Json::value_t::array: {
            std::string out = "[";
            bool first = true;
            for (const auto& item : value) {
                out += first ? "" : ", ";
                first = false;
                out += plainText(item);
            }
            return out + "]";
        }
        case Json::value_t::object: {
            std::string out = "{";
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                out += first ? "" : ", ";
                first = false;
                out += key + ": " + plainText(item);
            }
            return out + "}";
        }
        default:
            return value.dump();
    }
}

// {"ok":true,"items":[1,2],"text":"a\n\n b"} gives "items:1", "items:2", "text:a" and "text:b".
// Numbers, booleans, nulls and nested maps at the top level add no line of their own.
std::vector<std::string> resultLines(const Json& result) {
    std::vector<std::string> lines;
    bool content = false;
    if (result.is_object()) {
        for (const auto& [key, value] : result.items()) {
            if (key.starts_with("omitted_")) {
                continue;
            }
            if (value.is_array()) {
                // Set even for an empty list, so {"items":[]} yields no lines at all, whereas
                // {"ok":true} falls through to a single "result:" line.
                content = true;
                for (const auto& item : value) {
                    lines.push_back(key + ":" + canonicalText(item));
                }
            } else if (value.is_string()) {
                std::string_view rest = value.get_ref<const std::string&>();
                while (true) {
                    const std::size_t lineEnd = rest.find('\n');
                    const std::string_view line = text::trim(rest.substr(0, lineEnd));
                    if (!line.empty()) {
                        content = true;
                        lines.push_back(key + ":" + std::string(line));
                    }
                    // Must come before the remove_prefix below: npos + 1 wraps to 0, and the loop
                    // would never advance.
                    if (lineEnd == std::string_view::npos) {
                        break;
                    }
                    rest.remove_prefix(lineEnd + 1);
                }
            }
        }
    }
    if (!content) {
        lines.push_back("result:" + canonicalText(result));
    }
    return lines;
}

std::optional<std::int64_t> wholeNumberIn(const Json& value) {
    constexpr std::int64_t kLargest = std::int64_t{1} << 53;
    // Unsigned goes first because is_number_integer also accepts unsigned values; read as int64,
    // 2^64 - 1 would turn into -1 and pass the range test.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return n <= static_cast<std::uint64_t>(kLargest)
                   ? std::optional(static_cast<std::int64_t>(n))
                   : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        return n >= -kLargest && n <= kLargest ? std::optional(n) : std::nullopt;
    }
    if (value.is_number_float()) {
        const double n = value.get<double>();
        constexpr auto largest = static_cast<double>(kLargest);
        // The range is tested before the cast, since converting an out-of-range double to an
        // integer is undefined. 2.9 gives 2, -2.9 gives -2, and 1e300 gives nothing.
        return std::isfinite(n) && n >= -largest && n <= largest
                   ? std::optional(static_cast<std::int64_t>(n))
                   : std::nullopt;
    }
    return std::nullopt;
}

bool isFailedResult(const Json& result) {
    if (!result.is_object()) {
        return false;
    }
    const auto ok = result.find("ok");
    // The type test precedes get<bool>, which throws on other types. A missing "ok", or one
    // holding null or 0, does not count as a failure.
    return ok != result.end() && ok->is_boolean() && !ok->get<bool>();
}

std::size_t textUnits(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes add nothing; the lead byte carries the whole width. A two-byte letter
        // counts 1, and a four-byte emoji counts 2 because UTF-16 needs a surrogate pair.
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

std::string_view prefixUnits(std::string_view text, std::size_t units) {
    std::size_t taken = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const text::DecodedCodePoint point = text::decodeUtf8At(text, at);
        const std::size_t width = point.codePoint > 0xFFFF ? 2 : 1;
        // A code point that does not fit whole is left out: with a limit of 2, "a" followed by an
        // emoji keeps only "a", since 1 + 2 > 2. The returned view shares the caller's storage.
        if (taken + width > units) {
            break;
        }
        taken += width;
        at += point.size;
    }
    return text.substr(0, at);
}

int generatedTokenEstimate(std::string_view text) {
    // Adding 3 before dividing rounds up: 8 units give 2, 9 give 3, and empty text gives 0.
    return static_cast<int>((textUnits(text) + 3) / 4);
}

int resultTokenEstimate(const Json& result) {
    const auto units = jsonTextUnits(result);
    // Counts without building the JSON text, and measures the plain text only when the value
    // cannot be encoded. 15 units give 5, 16 give 6.
    return static_cast<int>(((units ? *units : textUnits(plainText(result))) + 2) / 3);
}

}  // namespace kestrova::ai
