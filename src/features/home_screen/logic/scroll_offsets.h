// The note list's scroll offset per view (Home or a folder), kept across starts as one JSON
// object: "home" for Home, the folder id in decimal for a folder.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kestrova::home {

inline constexpr const char* kScrollOffsetsKey = "home_thought_list_scroll_offsets_v1";

// Key none: Home.
using ScrollOffsets = std::map<std::optional<std::int64_t>, double>;

// Offsets that are negative or not finite are left out.
std::string encodeScrollOffsets(const ScrollOffsets& offsets);
// None when the text is empty or not a JSON object; bad members are skipped.
std::optional<ScrollOffsets> decodeScrollOffsets(const std::string& text);

}  // namespace kestrova::home
