// The payload of a note drag inside the app: the dragged note ids as comma-separated text under
// a target only this application accepts. Kept below the screens so every drop target (the note
// list, the chat composer) reads the same form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::notes {

inline constexpr const char* kNoteDragTarget = "application/x-kestrova-note-ids";

std::string encodeNoteDragIds(const std::vector<std::int64_t>& ids);
// The ids of a note drag's text; empty for malformed text or any id below 1.
std::vector<std::int64_t> decodeNoteDragIds(std::string_view text);

}  // namespace kestrova::notes
