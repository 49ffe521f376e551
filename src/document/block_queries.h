// Small questions the media, drag, table and link code asks of blocks and positions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "document/document.h"

namespace kestrova::thought_editor {

bool isFileAttachmentNode(const Block& block);
bool isAudioNode(const Block& block);
// A file block's display name, trimmed, when not blank.
std::optional<std::string> fileNodeDisplayName(const Block& block);
// An audio block's URL.
std::optional<std::string> mediaNodeSource(const Block& block);

// "paragraph", "tableHeader", "header1".."header6", "blockquote", "code", else nullopt.
std::optional<std::string> blockAttributionName(std::string_view blockType);
// A cell's block type: its own when it has a cell name, else tableHeader in a header row.
std::string tableCellBlockType(const Block& cell, bool headerRow);

}  // namespace kestrova::thought_editor
