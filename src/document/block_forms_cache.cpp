#include "document/block_forms_cache.h"

#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "document/markdown_blocks.h"

namespace kestrova::thought_editor {

DocumentForms BlockFormsCache::convert(const Document& document) {
    const std::lock_guard lock(mutex_);
    std::unordered_map<const Block*, Pieces> next;
    next.reserve(document.size());
    std::size_t written = 0;
    std::size_t markdownBytes = 0;
    std::size_t opsBytes = 0;
    std::size_t plainBytes = 0;
    for (const BlockPtr& block : document.blocks()) {
        if (next.contains(block.get())) {
            continue;  // the same object twice: its pieces are the same
        }
        Pieces pieces;
        if (auto kept = pieces_.find(block.get()); kept != pieces_.end()) {
            pieces = std::move(kept->second);
        } else {
            try {
                pieces.block = block;
                pieces.markdown = markdownPieceOf(*block);
                pieces.ops = blockOpsText(*block);
                pieces.plaintext = blockPlainText(*block);
            } catch (...) {
                pieces_.clear();  // some were moved out already: start afresh next time
                throw;
            }
            ++written;
        }
        markdownBytes += pieces.markdown ? pieces.markdown->size() + 2 : 0;
        opsBytes += pieces.ops.size() + 1;
        plainBytes += pieces.plaintext.size() + 1;
        next.emplace(block.get(), std::move(pieces));
    }

    DocumentForms forms;
    forms.markdown.reserve(markdownBytes);
    forms.bodyJson.reserve(opsBytes + 10);
    forms.plaintext.reserve(plainBytes);
    forms.bodyJson = "{\"ops\":[";
    bool firstMarkdown = true;
    bool firstOps = true;
    const auto& blocks = document.blocks();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Pieces& pieces = next.at(blocks[i].get());
        if (pieces.markdown) {
            if (!firstMarkdown) {
                forms.markdown += '\n';
            }
            firstMarkdown = false;
            forms.markdown += *pieces.markdown;
            if (markdownBlankLineAfter(*blocks[i],
                                       i + 1 < blocks.size() ? blocks[i + 1].get() : nullptr)) {
                forms.markdown += '\n';
            }
        }
        if (!isUnwrittenTrailingBlock(document, i) && !pieces.ops.empty()) {
            if (!firstOps) {
                forms.bodyJson += ',';
            }
            firstOps = false;
            forms.bodyJson += pieces.ops;
        }
        if (i != 0) {
            forms.plaintext += '\n';
        }
        forms.plaintext += pieces.plaintext;
    }
    forms.bodyJson += "]}";
    forms.markdown = finishWrittenMarkdown(std::move(forms.markdown));
    forms.plaintext.resize(text::trimRight(forms.plaintext).size());
    pieces_ = std::move(next);
    lastWritten_ = written;
    return forms;
}

std::size_t BlockFormsCache::lastWritten() const {
    const std::lock_guard lock(mutex_);
    return lastWritten_;
}

}  // namespace kestrova::thought_editor
