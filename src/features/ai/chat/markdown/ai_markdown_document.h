// What one reply text is cut into, recomputed only when the cleaned text changes: a streaming
// reply re-parses on each new piece, a finished one never again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "features/ai/chat/markdown/ai_markdown_blocks.h"
#include "features/ai/chat/markdown/ai_markdown_citations.h"

namespace kestrova::ai {

struct AiMarkdownDocument {
    std::string cleaned;
    AiCitationNumbers citations;
    std::vector<AiMarkdownBlock> blocks;
};

class AiMarkdownModel {
  public:
    // Gives whether the cleaned text changed (and the document with it).
    bool update(std::string_view text);
    const AiMarkdownDocument& document() const { return document_; }
    bool empty() const { return document_.cleaned.empty(); }

  private:
    AiMarkdownDocument document_;
    bool parsed_ = false;
};

}  // namespace kestrova::ai
