/*
 * Turns AI markdown into editor blocks and finds the block an edit refers to. A table anchor goes
 * through the same conversion as a proposal, then is compared with the document's tables as plain
 * text; other anchors are matched against the text blocks by findThoughtEditAnchor.
 */
#include "features/thought_editor/ai/ai_edit_blocks.h"

#include <algorithm>

#include "core/text/whitespace.h"
#include "document/conversions.h"
#include "features/ai/chat/services/ai_markdown_to_document.h"

namespace kestrova::thought_editor {

std::vector<BlockPtr> aiEditBlocks(std::string_view markdown) {
    Document document = ai::aiMarkdownToDocument(markdown);
    std::vector<BlockPtr> blocks(document.blocks().begin(), document.blocks().end());
    // A parsed document always holds a paragraph; blank text alone is no change.
    const bool blank = std::all_of(blocks.begin(), blocks.end(), [](const BlockPtr& b) {
        // One block that is not a text block, such as a table with empty cells, makes the result
        // count as a change. An empty list passes all_of too and gives an empty result.
        return b->isTextBlock() && text::trim(blockPlainText(*b)).empty();
    });
    if (blank) {
        return {};
    }
    return blocks;
}

// Rows [a, b] and [c, d] give "a\tb\nc\td". Separators stand only between items, so a table
// without rows gives an empty string.
std::string tablePlainText(const Block& table) {
    std::string out;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        if (r > 0) {
            out += '\n';
        }
        for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
            if (c > 0) {
                out += '\t';
            }
            out += blockPlainText(*table.rows[r][c]);
        }
    }
    return out;
}

ai::AiThoughtEditAnchorResult locateAiEditAnchor(const Document& document,
                                                 std::string_view anchor) {
    // Leading space is ignored when the kind is chosen. An anchor that starts with "|" but parses
    // to no table ends as missing; it is not tried as a text line.
    if (text::trimLeft(anchor).starts_with("|")) {
        BlockPtr wanted;
        for (const auto& block : aiEditBlocks(anchor)) {
            if (block->kind == BlockKind::Table) {
                wanted = block;
                break;
            }
        }
        if (!wanted) {
            return ai::AiThoughtEditAnchorMissing{};
        }
        // The anchor's blocks are freshly made, so ids cannot link them to the document; the text
        // of the whole table has to be equal. Two tables with the same text make the anchor
        // ambiguous, rather than picking the first.
        const std::string text = tablePlainText(*wanted);
        std::vector<std::string> hits;
        for (const auto& block : document.blocks()) {
            if (block->kind == BlockKind::Table && tablePlainText(*block) == text) {
                hits.push_back(block->id);
            }
        }
        if (hits.empty()) {
            return ai::AiThoughtEditAnchorMissing{};
        }
        if (hits.size() > 1) {
            return ai::AiThoughtEditAnchorAmbiguous{};
        }
        return ai::AiThoughtEditAnchorFound{hits.front()};
    }
    std::vector<ai::AiThoughtEditAnchorCandidate> candidates;
    for (const auto& block : document.blocks()) {
        if (block->isTextBlock()) {
            candidates.push_back({block->id, blockPlainText(*block)});
        }
    }
    return ai::findThoughtEditAnchor(anchor, candidates);
}

}  // namespace kestrova::thought_editor
