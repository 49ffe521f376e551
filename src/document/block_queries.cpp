/*
 * Answers questions about a block from its kind and a few fields, changing nothing. An optional
 * result is empty when the kind is wrong or the value is missing.
 */
#include "document/block_queries.h"

#include "core/text/whitespace.h"

namespace kestrova::thought_editor {

bool isFileAttachmentNode(const Block& block) {
    return block.kind == BlockKind::File;
}

bool isAudioNode(const Block& block) {
    return block.kind == BlockKind::Audio;
}

std::optional<std::string> fileNodeDisplayName(const Block& block) {
    if (!isFileAttachmentNode(block)) {
        return std::nullopt;
    }
    auto name = text::trim(block.altText);
    return name.empty() ? std::nullopt : std::optional<std::string>(name);
}

std::optional<std::string> mediaNodeSource(const Block& block) {
    if (!isAudioNode(block) || block.url.empty()) {
        return std::nullopt;
    }
    return block.url;
}

std::optional<std::string> blockAttributionName(std::string_view t) {
    // The length test comes first so that t[6] exists; "header0" and "header12" both fail.
    if (t == "paragraph" || t == "tableHeader" || t == "blockquote" || t == "code" ||
        (t.size() == 7 && t.starts_with("header") && t[6] >= '1' && t[6] <= '6')) {
        return std::string(t);
    }
    return std::nullopt;
}

std::string tableCellBlockType(const Block& cell, bool headerRow) {
    // The cell's own type wins over its row: "header1" in a header row stays "header1".
    if (auto name = blockAttributionName(cell.blockType())) {
        return *name;
    }
    return headerRow ? "tableHeader" : "paragraph";
}

}  // namespace kestrova::thought_editor
