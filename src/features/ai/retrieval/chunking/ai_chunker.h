// AiChunker: cuts a structured document into retrieval chunks small enough for one pass of the
// search model, measured with a fixed token estimate (no tokenizer needed). Consecutive blocks
// under one heading are packed together, code and tables stay apart, an oversized block is cut
// at sentence or word ends with an overlap, and every heading ends up in some chunk's prefix or
// in a chunk of its own. Offsets count UTF-16 code units. Pure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/retrieval/chunking/structured_document.h"

namespace kestrova::retrieval {

struct EstimatedTokenBudget {
    static constexpr int kMaxTokens = 433;
    static constexpr int kPrefixBudget = 108;
    static constexpr std::size_t kOverlapCharacters = 208;

    static int estimate(std::string_view text);
    static bool fits(std::string_view text) { return estimate(text) <= kMaxTokens; }
};

struct AiChunk {
    int index = 0;
    std::string prefix;
    std::string text;
    std::vector<std::string> headingPath;
    std::size_t startOffset = 0;
    std::size_t endOffset = 0;
    std::size_t overlapCharacters = 0;
    bool isHeadingOnly = false;

    // The text embedded for this chunk: prefix, blank line, text (or the text alone).
    std::string embeddingText() const;
    // The heading trail joined by " › ".
    std::string headingPathText() const;
};

class AiChunker {
  public:
    std::vector<AiChunk> chunk(const StructuredDocument& document,
                               const std::optional<std::string>& title = std::nullopt) const;
};

// prefix + "\n\n" + text, or text alone when the prefix is empty.
std::string prefixedText(std::string_view prefix, std::string_view text);

}  // namespace kestrova::retrieval
