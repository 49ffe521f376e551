/*
 * Builds media blocks and computes their size changes without touching a document; only the commit
 * functions reach the editor. A size change never alters the block it is given: it answers a
 * changed copy, or null when there is nothing to do, and commit turns a copy into one replace
 * request. An image keeps its width in the metadata, where it can arrive as a number or as text,
 * while an image row keeps height and split in fields of the block.
 */
#include "features/thought_editor/media/media_nodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/text/whitespace.h"
#include "features/thought_editor/media/local_media_store.h"

namespace kestrova::media {

using thought_editor::BlockKind;

// These limits are for new images only and are narrower than those for resizing: a 3000 pixel
// picture starts at 720 but may later be widened to 2000.
int initialImageDisplayWidth(std::optional<int> pixelWidth) {
    if (!pixelWidth || *pixelWidth < 1) {
        return 360;
    }
    return std::clamp(*pixelWidth, 160, 720);
}

BlockPtr makeImageNode(const std::string& assetId, std::optional<int> displayWidth,
                       std::string id) {
    auto b = std::make_shared<Block>();
    b->id = std::move(id);
    b->kind = BlockKind::Image;
    b->url = mediaUriForAsset(assetId);
    b->metadata["blockType"] = "image";
    b->metadata["isDeletable"] = false;
    // Without a width the key is left out altogether, which imageDisplayWidth reads as none.
    if (displayWidth) {
        b->metadata["displayWidth"] = *displayWidth;
    }
    return b;
}

namespace {
// Shared by audio and file blocks. The url is taken as given, while makeImageNode builds its own
// from the asset id; the name goes into the alt text and is empty for audio.
BlockPtr urlMediaNode(BlockKind kind, const char* type, const std::string& url,
                      const std::string& name, std::string id) {
    auto b = std::make_shared<Block>();
    b->id = std::move(id);
    b->kind = kind;
    b->url = url;
    b->altText = name;
    b->metadata["blockType"] = type;
    b->metadata["isDeletable"] = false;
    return b;
}
}  // namespace

BlockPtr makeAudioNode(const std::string& url, std::string id) {
    return urlMediaNode(BlockKind::Audio, "audio", url, "", std::move(id));
}

BlockPtr makeFileNode(const std::string& url, const std::string& displayName, std::string id) {
    return urlMediaNode(BlockKind::File, "file", url, displayName, std::move(id));
}

BlockPtr makeImageRowNode(std::vector<thought_editor::ImageRowItem> items, int splitPercent,
                          std::optional<int> displayHeight, std::string id) {
    auto b = std::make_shared<Block>();
    b->id = std::move(id);
    b->kind = BlockKind::ImageRow;
    // Fewer than two items are accepted as they are; only extra ones are dropped.
    if (items.size() > 2) {
        items.resize(2);
    }
    b->imageRowItems = std::move(items);
    b->split = std::clamp(splitPercent, kMinSplit, kMaxSplit);
    b->displayHeight = displayHeight;
    b->metadata["isDeletable"] = false;
    return b;
}

bool isMediaBlock(const Block& block) {
    return block.kind == BlockKind::Image || block.kind == BlockKind::ImageRow ||
           block.kind == BlockKind::Audio || block.kind == BlockKind::File;
}

std::optional<int> imageDisplayWidth(const Block& block) {
    const auto it = block.metadata.find("displayWidth");
    if (it == block.metadata.end()) {
        return std::nullopt;
    }
    if (it->is_number_integer()) {
        return it->get<int>();
    }
    // Integers were answered above, so this handles fractions: 359.6 gives 360.
    if (it->is_number()) {
        return static_cast<int>(std::lround(it->get<double>()));
    }
    if (it->is_string()) {
        const std::string text(kestrova::text::trim(it->get<std::string>()));
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        // The whole text must be a number: " 480 " gives 480, but "480px" stops at the "p" and
        // gives none. The empty test is needed because strtol also ends at the terminator when
        // there was nothing to read.
        if (!text.empty() && end != nullptr && *end == '\0') {
            return static_cast<int>(value);
        }
    }
    return std::nullopt;
}

// A source that is not text, or is blank after trimming, counts as none.
std::optional<std::string> imageSourceUrl(const Block& block) {
    const auto it = block.metadata.find("sourceUrl");
    if (it == block.metadata.end() || !it->is_string()) {
        return std::nullopt;
    }
    const std::string text(kestrova::text::trim(it->get<std::string>()));
    return text.empty() ? std::nullopt : std::optional(text);
}

BlockPtr imageWithWidth(const Block& block, int width) {
    if (block.kind != BlockKind::Image) {
        return nullptr;
    }
    // Limited before the comparison, so dragging past the end makes no further edits: 5000 becomes
    // 2000, and a block already at 2000 answers null.
    const int limited = std::clamp(width, kMinImageWidth, kMaxImageWidth);
    const auto it = block.metadata.find("displayWidth");
    // A width stored as text is replaced by the number even when it reads the same.
    if (it != block.metadata.end() && it->is_number_integer() && it->get<int>() == limited) {
        return nullptr;
    }
    // Works on a copy because the given block may still be the one in the document, which should
    // change only through an edit.
    auto copy = std::make_shared<Block>(block);
    copy->metadata["displayWidth"] = limited;
    return copy;
}

BlockPtr imageRowWithHeight(const Block& block, int height) {
    if (block.kind != BlockKind::ImageRow) {
        return nullptr;
    }
    const int limited = std::clamp(height, kMinRowHeight, kMaxRowHeight);
    // A row without a height equals no number, so its first height is always a change.
    if (block.displayHeight == limited) {
        return nullptr;
    }
    auto copy = std::make_shared<Block>(block);
    copy->displayHeight = limited;
    return copy;
}

BlockPtr imageRowWithSplit(const Block& block, int percent) {
    if (block.kind != BlockKind::ImageRow) {
        return nullptr;
    }
    const int limited = std::clamp(percent, kMinSplit, kMaxSplit);
    if (block.split == limited) {
        return nullptr;
    }
    auto copy = std::make_shared<Block>(block);
    copy->split = limited;
    return copy;
}

namespace {
// The one path for all three size changes. The block is looked up afresh by id, so a size chosen
// for a block that has since been removed gives false. An exception from the editor is not caught
// here and reaches the view.
bool commit(thought_editor::Editor& editor, const std::string& nodeId,
            BlockPtr (*change)(const Block&, int), int value) {
    const BlockPtr block = editor.document().byId(nodeId);
    if (!block) {
        return false;
    }
    BlockPtr next = change(*block, value);
    if (!next) {
        return false;
    }
    // The request carries only the new block; its id, copied from the old one, ties it to the node
    // being replaced.
    auto request = std::make_shared<thought_editor::ReplaceNodeRequest>();
    request->block = std::move(next);
    editor.execute(request);
    return true;
}
}  // namespace

bool commitImageWidth(thought_editor::Editor& editor, const std::string& nodeId, int width) {
    return commit(editor, nodeId, &imageWithWidth, width);
}

bool commitImageRowHeight(thought_editor::Editor& editor, const std::string& nodeId, int height) {
    return commit(editor, nodeId, &imageRowWithHeight, height);
}

bool commitImageRowSplit(thought_editor::Editor& editor, const std::string& nodeId, int percent) {
    return commit(editor, nodeId, &imageRowWithSplit, percent);
}

}  // namespace kestrova::media
