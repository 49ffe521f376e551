// How an AI edit proposal meets the open document: its markdown as editor blocks (tables with
// their "=" cells as formulas), a table's plain text, and the block an anchor names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "features/ai/chat/services/ai_thought_edit_anchors.h"

namespace kestrova::thought_editor {

// The proposal's markdown as fresh blocks. Throws when a converted table cannot be found again
// by its node id ("Could not find node with ID: <id>").
std::vector<BlockPtr> aiEditBlocks(std::string_view markdown);

// The table's rows joined with "\n", the cells of a row with "\t".
std::string tablePlainText(const Block& table);

// The block the anchor names: a markdown table ("|" first) by its plain text among the
// document's tables, any other anchor as one line among the text blocks.
ai::AiThoughtEditAnchorResult locateAiEditAnchor(const Document& document, std::string_view anchor);

}  // namespace kestrova::thought_editor
