/*
 * Turns text into a token count and builds the strings a chunk is embedded and labelled with.
 */
#include "core/text/utf.h"
#include "features/ai/retrieval/chunking/ai_chunker.h"
#include "features/ai/retrieval/chunking/token_tally.h"

namespace kestrova::retrieval {

// "Hello, world 42" gives 6: one for each word, two for the comma and one per digit. The total is
// a whole number, so the cast drops nothing.
int EstimatedTokenBudget::estimate(std::string_view text) {
    TokenTally tally;
    for (const auto cp : text::CodePoints(text)) {
        tally.add(cp.codePoint);
    }
    return static_cast<int>(tally.total());
}

std::string prefixedText(std::string_view prefix, std::string_view text) {
    if (prefix.empty()) {
        return std::string(text);
    }
    std::string out(prefix);
    out += "\n\n";
    out += text;
    return out;
}

std::string AiChunk::embeddingText() const {
    return prefixedText(prefix, text);
}

std::string AiChunk::headingPathText() const {
    std::string out;
    for (std::size_t i = 0; i < headingPath.size(); ++i) {
        if (i > 0) {
            out += " \xE2\x80\xBA ";
        }
        out += headingPath[i];
    }
    return out;
}

}  // namespace kestrova::retrieval
