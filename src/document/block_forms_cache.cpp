/*
 * Joins each of the three saved forms from per-block pieces, converting a block only when its
 * object was not in the previous document. convert first fills a new list of pieces, from the kept
 * ones or through piecesOf, then walks that list once to join them. What depends on a block's
 * neighbours or place (separators, blank lines, the dropped trailing paragraph) is decided in the
 * join and not kept in a piece. The mutex guards the kept list and the count of the last run.
 */
#include "document/block_forms_cache.h"

#include <stdexcept>

#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "document/markdown_blocks.h"

namespace kestrova::thought_editor {

// The offsets mark where each part starts in the shared string. With "Hi" as both markdown and
// plain text and 31 bytes of ops, opsAt is 2, plainAt is 33, and no plain text is appended.
BlockFormsCache::Pieces BlockFormsCache::piecesOf(const BlockPtr& block) {
    std::optional<std::string> markdown = markdownPieceOf(*block);
    const std::string ops = blockOpsText(*block);
    const std::string plaintext = blockPlainText(*block);
    Pieces pieces;
    pieces.block = block;
    pieces.hasMarkdown = markdown.has_value();
    pieces.plainIsMarkdown = markdown && *markdown == plaintext;
    const std::size_t markdownSize = markdown ? markdown->size() : 0;
    const std::size_t size =
        markdownSize + ops.size() + (pieces.plainIsMarkdown ? 0 : plaintext.size());
    // Tested before the casts below, since both offsets are 32-bit and would wrap.
    if (size > UINT32_MAX) {
        throw std::length_error("A block is too long to save.");
    }
    pieces.text.reserve(size);
    if (markdown) {
        pieces.text += *markdown;
    }
    pieces.opsAt = static_cast<std::uint32_t>(pieces.text.size());
    pieces.text += ops;
    pieces.plainAt = static_cast<std::uint32_t>(pieces.text.size());
    if (!pieces.plainIsMarkdown) {
        pieces.text += plaintext;
    }
    return pieces;
}

DocumentForms BlockFormsCache::convert(const Document& document) {
    const std::lock_guard lock(mutex_);
    const auto& blocks = document.blocks();
    // The unchanged head and tail of the document, matched by position.
    std::size_t head = 0;
    while (head < blocks.size() && head < pieces_.size() &&
           pieces_[head].block.get() == blocks[head].get()) {
        ++head;
    }
    std::size_t tail = 0;
    // Subtracting head from both sizes keeps the tail from claiming a block the head already took.
    // Going from [A, A] to [A], head is 1 and tail must stay 0.
    while (tail < blocks.size() - head && tail < pieces_.size() - head &&
           pieces_[pieces_.size() - 1 - tail].block.get() ==
               blocks[blocks.size() - 1 - tail].get()) {
        ++tail;
    }
    // The old run between them, by object, for blocks that moved.
    std::unordered_map<const Block*, std::size_t> moved;
    for (std::size_t i = head; i < pieces_.size() - tail; ++i) {
        moved.emplace(pieces_[i].block.get(), i);
    }
    std::vector<Pieces> next(blocks.size());
    std::size_t written = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        Pieces& pieces = next[i];
        if (i < head) {
            pieces = std::move(pieces_[i]);
            continue;
        }
        if (i >= blocks.size() - tail) {
            // Counted from the end, as the lengths may differ: with 5 old and 6 new blocks, new
            // index 5 takes old index 4.
            pieces = std::move(pieces_[pieces_.size() - (blocks.size() - i)]);
            continue;
        }
        // Copied, not moved: the same object may stand twice in the document.
        if (auto kept = moved.find(blocks[i].get()); kept != moved.end()) {
            pieces = pieces_[kept->second];
            continue;
        }
        try {
            pieces = piecesOf(blocks[i]);
        } catch (...) {
            pieces_.clear();  // some were moved out already: start afresh next time
            throw;
        }
        ++written;
    }
    std::size_t markdownBytes = 0;
    std::size_t opsBytes = 0;
    std::size_t plainBytes = 0;
    for (const Pieces& pieces : next) {
        // Up to two newlines per markdown piece. The 10 extra bytes for the body JSON are its
        // opening {"ops":[ and closing ]}.
        markdownBytes += pieces.hasMarkdown ? pieces.markdown().size() + 2 : 0;
        opsBytes += pieces.ops().size() + 1;
        plainBytes += pieces.plaintext().size() + 1;
    }

    DocumentForms forms;
    forms.markdown.reserve(markdownBytes);
    forms.bodyJson.reserve(opsBytes + 10);
    forms.plaintext.reserve(plainBytes);
    forms.bodyJson = "{\"ops\":[";
    bool firstMarkdown = true;
    bool firstOps = true;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Pieces& pieces = next[i];
        if (pieces.hasMarkdown) {
            if (!firstMarkdown) {
                forms.markdown += '\n';
            }
            firstMarkdown = false;
            forms.markdown += pieces.markdown();
            if (markdownBlankLineAfter(*blocks[i],
                                       i + 1 < blocks.size() ? blocks[i + 1].get() : nullptr)) {
                forms.markdown += '\n';
            }
        }
        // A block can have no ops at all, such as audio with a blank URL; a comma for it would
        // break the JSON.
        if (!isUnwrittenTrailingBlock(document, i) && !pieces.ops().empty()) {
            if (!firstOps) {
                forms.bodyJson += ',';
            }
            firstOps = false;
            forms.bodyJson += pieces.ops();
        }
        if (i != 0) {
            forms.plaintext += '\n';
        }
        forms.plaintext += pieces.plaintext();
    }
    forms.bodyJson += "]}";
    forms.markdown = finishWrittenMarkdown(std::move(forms.markdown));
    forms.plaintext.resize(text::trimRight(forms.plaintext).size());
    // Replaced only after the join, which still reads the pieces through next.
    pieces_ = std::move(next);
    lastWritten_ = written;
    return forms;
}

std::size_t BlockFormsCache::lastWritten() const {
    const std::lock_guard lock(mutex_);
    return lastWritten_;
}

}  // namespace kestrova::thought_editor
