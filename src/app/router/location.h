// Locations as the router sees them: a path with an optional query ("/calendar?focusDate=..."),
// parsed into parts, rebuilt into text, and the lenient integer form that route parameters use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova {

struct ParsedLocation {
    // The path as written (still percent-encoded), "/" when empty. A trailing "/" after a
    // non-root path is dropped, so "/settings/" and "/settings" are one location.
    std::string path;
    // Decoded query parameters in their first-seen order; a repeated name keeps its first
    // position and its last value.
    std::vector<std::pair<std::string, std::string>> query;

    // The decoded value of a query parameter, or none.
    std::optional<std::string> queryValue(std::string_view name) const;
    // The path split at "/" (without the empty leading part), each segment still encoded.
    std::vector<std::string_view> segments() const;
};

// Parses a location or a whole URI ("scheme://host/path?query#fragment": only path and query
// count). Gives none for empty text, malformed percent escapes and escapes that decode to
// ill-formed UTF-8.
std::optional<ParsedLocation> parseLocation(std::string_view text);

// The text form: path, then "?" and the parameters form-encoded ("a b" → "a+b") when there are
// any.
std::string locationText(const ParsedLocation& location);

// Form-encoding of one query name or value: letters, digits and - . _ ~ stay, space becomes "+",
// every other byte "%HH".
std::string encodeQueryComponent(std::string_view text);

// Integer text as route parameters accept it: surrounding white space is ignored, an optional
// "+" or "-" sign, then decimal digits or "0x"/"0X" and hexadecimal digits. Anything else,
// including the empty text and values outside 64 bits, gives none.
std::optional<std::int64_t> parseLenientInt(std::string_view text);

}  // namespace kestrova
