// Splits Markdown text into prose and code (fenced blocks and inline code spans), so that
// rewriting citations never touches what the text quotes as code.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace kestrova::ai {

struct AiTextSegment {
    std::size_t begin = 0;  // byte offsets into the text
    std::size_t end = 0;
    bool code = false;
};

// Consecutive segments covering the whole text. An unclosed fence runs to the end; an unclosed
// backtick run is prose.
std::vector<AiTextSegment> markdownSegments(std::string_view text);

}  // namespace kestrova::ai
