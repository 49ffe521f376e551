// Compact JSON text, byte for byte what nlohmann's `dump()` writes (no indent, non-ASCII as
// itself, invalid UTF-8 refused with the library's own type_error), but copying runs of plain
// string bytes at once: sync rows and their request and answer bodies are mostly long strings,
// where the library's per-character escaping dominated.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kestrova {

// Appends the value's compact text.
template <class J>
void appendJsonText(std::string& out, const J& value);

// The value's compact text.
template <class J>
std::string jsonText(const J& value) {
    std::string out;
    appendJsonText(out, value);
    return out;
}

// Appends `text` as a JSON string, quotes included. Throws nlohmann's type_error for text that
// is not valid UTF-8.
void appendJsonString(std::string& out, std::string_view text);

extern template void appendJsonText<nlohmann::json>(std::string&, const nlohmann::json&);
extern template void appendJsonText<nlohmann::ordered_json>(std::string&,
                                                            const nlohmann::ordered_json&);

}  // namespace kestrova
