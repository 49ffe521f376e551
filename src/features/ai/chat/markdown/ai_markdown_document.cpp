/*
 * Cleans a reply text, then numbers its citations and parses its blocks from the result.
 */
#include "features/ai/chat/markdown/ai_markdown_document.h"

namespace kestrova::ai {

bool AiMarkdownModel::update(std::string_view text) {
    std::string cleaned = cleanAiMarkdown(text);
    // Without parsed_, a first empty text would equal the default document and report no change.
    if (parsed_ && cleaned == document_.cleaned) {
        return false;
    }
    parsed_ = true;
    document_.citations = numberAiCitations(cleaned);
    document_.blocks = parseAiMarkdownBlocks(cleaned);
    document_.cleaned = std::move(cleaned);
    return true;
}

}  // namespace kestrova::ai
