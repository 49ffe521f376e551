// One note found by a library search: the note, the line shown for it and how it is labelled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::ai {

struct AiSearchMatch {
    AiSearchMatch() = default;
    AiSearchMatch(std::int64_t id, std::optional<int> shownLine) : noteId(id), line(shownLine) {}

    std::int64_t noteId = 0;
    std::optional<int> line;  // none for a note without lines
    std::string path;
    std::string snippet;  // empty when no line
    std::optional<std::string> label;
};

// One run of the library's search: the trimmed query and the notes it found, best first.
struct AiLibrarySearch {
    std::string query;
    std::vector<std::int64_t> noteIds;
};

}  // namespace kestrova::ai
