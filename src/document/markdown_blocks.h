// The block layer of the markdown dialect: one line form per block kind, written and read
// back to the same blocks. The program's extensions (math, wiki links, cancelled tasks,
// e-mail links) wrap around these two functions in conversions.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor {

struct MarkdownWriteOptions {
    // Copied selections write list items and tasks with their own indent and no extra level.
    bool selectionIndent = false;
};

// Writes the blocks (U+FFFC stays for every placeholder); blocks without a markdown form
// (image rows, audio, files, videos, unknown embeds) are left out.
std::string writeMarkdownBlocks(const std::vector<BlockPtr>& blocks,
                                MarkdownWriteOptions options = {});

// What writeMarkdownBlocks writes for one block, without the line that may follow it; nullopt
// for a block it leaves out.
std::optional<std::string> markdownPieceOf(const Block& block, MarkdownWriteOptions options = {});
// Whether writeMarkdownBlocks ends `block`'s piece with an empty line before `next`.
bool markdownBlankLineAfter(const Block& block, const Block* next);

// Reads markdown into blocks with new node ids. Never fails; the empty text gives no blocks.
std::vector<BlockPtr> readMarkdownBlocks(std::string_view markdown);

}  // namespace kestrova::thought_editor
