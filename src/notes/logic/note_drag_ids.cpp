/*
 * Turns note ids into comma-separated text and back, all or nothing on the way in: one bad field
 * discards the whole list.
 */
#include "notes/logic/note_drag_ids.h"

#include <charconv>

namespace kestrova::notes {

std::string encodeNoteDragIds(const std::vector<std::int64_t>& ids) {
    std::string text;
    for (const std::int64_t id : ids) {
        text += (text.empty() ? "" : ",") + std::to_string(id);
    }
    return text;
}

std::vector<std::int64_t> decodeNoteDragIds(std::string_view text) {
    std::vector<std::int64_t> ids;
    std::size_t start = 0;
    // The <= lets a trailing comma count as an empty field: in "4," start reaches 2, the text's
    // size, and the empty parse returns {}.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::int64_t id = 0;
        const auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + end, id);
        if (ec != std::errc() || ptr != text.data() + end || id <= 0) {
            return {};
        }
        ids.push_back(id);
        start = end + 1;
    }
    return ids;
}

}  // namespace kestrova::notes
