/*
 * Splits Markdown into consecutive segments and marks which of them are code. markdownSegments
 * walks the text line by line to find fenced blocks, and gives the prose between them to addProse,
 * which looks for inline spans. The segments are offsets into the text, in order, not empty and
 * without gaps, so together they cover all of it.
 */
#include "features/ai/harness/library/ai_code_spans.h"

#include <optional>
#include <string>

namespace kestrova::ai {

namespace {

struct Fence {
    char mark = 0;
    std::size_t length = 0;
};

// A fence line: up to three spaces, then three or more "`" or "~".
std::optional<Fence> fenceAt(std::string_view line) {
    // With four leading spaces the loop stops at the fourth, which is no fence mark, so the line
    // is rejected.
    std::size_t i = 0;
    while (i < line.size() && i < 3 && line[i] == ' ')
        ++i;
    if (i >= line.size() || (line[i] != '`' && line[i] != '~'))
        return std::nullopt;
    const char mark = line[i];
    std::size_t n = 0;
    while (i + n < line.size() && line[i + n] == mark)
        ++n;
    if (n < 3)
        return std::nullopt;
    return Fence{mark, n};
}

std::size_t runLength(std::string_view text, std::size_t at) {
    std::size_t n = 0;
    while (at + n < text.size() && text[at + n] == '`')
        ++n;
    return n;
}

void addProse(std::vector<AiTextSegment>& out, std::string_view text, std::size_t begin,
              std::size_t end) {
    std::size_t start = begin;
    std::size_t i = begin;
    while (i < end) {
        if (text[i] != '`') {
            ++i;
            continue;
        }
        // A span closes only at a run of the same length. In "``a`b``" the single backtick is
        // stepped over and the whole text is one span, 0 to 7. Cutting the view at `end` keeps a
        // run from reaching past this stretch of prose.
        const std::size_t open = runLength(text.substr(0, end), i);
        std::size_t j = i + open;
        std::size_t close = std::string_view::npos;
        while (j < end) {
            if (text[j] == '`') {
                const std::size_t run = runLength(text.substr(0, end), j);
                if (run == open) {
                    close = j;
                    break;
                }
                j += run;
            } else {
                ++j;
            }
        }
        if (close == std::string_view::npos) {
            // The unmatched run is skipped whole and stays prose, since `start` does not move.
            i += open;
            continue;
        }
        if (i > start)
            out.push_back({start, i, false});
        out.push_back({i, close + open, true});
        i = close + open;
        start = i;
    }
    if (end > start)
        out.push_back({start, end, false});
}

}  // namespace

std::vector<AiTextSegment> markdownSegments(std::string_view text) {
    std::vector<AiTextSegment> out;
    std::size_t proseStart = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::size_t lineEnd = nl == std::string_view::npos ? text.size() : nl + 1;
        const auto fence = fenceAt(text.substr(pos, lineEnd - pos));
        if (!fence) {
            pos = lineEnd;
            continue;
        }
        // Flushing the prose first keeps the order and stops an open backtick from pairing with
        // one beyond the block.
        addProse(out, text, proseStart, pos);
        std::size_t close = lineEnd;
        // A fence that is never closed runs to the end of the text.
        std::size_t blockEnd = text.size();
        while (close < text.size()) {
            const std::size_t next = text.find('\n', close);
            const std::size_t end = next == std::string_view::npos ? text.size() : next + 1;
            const auto closing = fenceAt(text.substr(close, end - close));
            // A shorter run or the other mark is content, so a block opened with four backticks
            // can hold a line of three.
            if (closing && closing->mark == fence->mark && closing->length >= fence->length) {
                blockEnd = end;
                break;
            }
            close = end;
        }
        out.push_back({pos, blockEnd, true});
        pos = blockEnd;
        proseStart = blockEnd;
    }
    addProse(out, text, proseStart, text.size());
    return out;
}

}  // namespace kestrova::ai
