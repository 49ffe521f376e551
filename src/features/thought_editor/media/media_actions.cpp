/*
 * Turns each action on a media block into a list of requests that one execute call runs in order.
 * An action first checks that the block exists, has the right kind and holds the given index, and
 * leaves the document alone if not. Changes are made on a copy of the block, which then replaces
 * the one in the document. Media blocks carry a guard against deletion, so removals go through
 * removeInto, and the selection is set last, once the blocks it names are in place. Web address
 * clean-up and the confirmation texts are plain functions beside this.
 */
#include "features/thought_editor/media/media_actions.h"

#include <glib.h>

#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "features/thought_editor/media/local_media_store.h"
#include "features/thought_editor/media/media_nodes.h"

namespace kestrova::media {

using thought_editor::Block;
using thought_editor::BlockKind;
using thought_editor::BlockPtr;
using thought_editor::DocumentPosition;
using thought_editor::DocumentSelection;
using thought_editor::Editor;
using thought_editor::RequestPtr;

namespace {

RequestPtr select(DocumentSelection selection) {
    auto request = std::make_shared<thought_editor::ChangeSelectionRequest>();
    request->selection = std::move(selection);
    return request;
}

// The request names no separate target, so the new block must carry the id of the block it
// replaces.
RequestPtr replace(BlockPtr block) {
    auto request = std::make_shared<thought_editor::ReplaceNodeRequest>();
    request->block = std::move(block);
    return request;
}

// Media blocks refuse the ordinary deletion of selected content; their own actions remove
// them by lifting the guard and deleting in the same edit.
void removeInto(std::vector<RequestPtr>& requests, const thought_editor::Document& document,
                const std::string& id) {
    // The flag is changed on a copy, since the document still holds the original block. The
    // replacement must be queued before the deletion, or the guard would still be in force when
    // the deletion runs.
    if (const BlockPtr block = document.byId(id)) {
        auto deletable = std::make_shared<Block>(*block);
        deletable->metadata["isDeletable"] = true;
        requests.push_back(replace(deletable));
    }
    auto request = std::make_shared<thought_editor::DeleteNodeRequest>();
    request->nodeId = id;
    requests.push_back(request);
}

// Offsets 0 and 1 are the two edges of a block without text, so this range covers all of it.
DocumentSelection whole(const std::string& id) {
    return {{id, 0}, {id, 1}};
}

// Where the selection goes when the block at `index` is removed.
std::optional<DocumentSelection> selectionAfter(const thought_editor::Document& document,
                                                std::size_t index) {
    // The following block is preferred, with the caret at its start; the last block falls back to
    // the end of the one before. Of three blocks, removing index 2 selects in index 1. The result
    // holds ids and not indexes, so it stays right after the removal.
    if (index + 1 < document.size()) {
        const auto& next = document.at(index + 1);
        return next->isTextBlock() ? DocumentSelection::collapsed({next->id, 0}) : whole(next->id);
    }
    if (index > 0) {
        const auto& before = document.at(index - 1);
        return before->isTextBlock()
                   ? DocumentSelection::collapsed({before->id, before->text.length()})
                   : whole(before->id);
    }
    // Reached when the block is the only one, a case deleteMediaNode handles before it asks.
    return std::nullopt;
}

}  // namespace

// Without an id the picture becomes a new block; deleteImageRowItem passes the row's id so that
// the picture takes over the row's place. The URL is rebuilt from the asset id.
BlockPtr imageNodeFromRowItem(const thought_editor::ImageRowItem& item, std::string id) {
    auto b = std::make_shared<Block>();
    b->id = std::move(id);
    b->kind = BlockKind::Image;
    b->url = mediaUriForAsset(item.assetId);
    b->metadata["blockType"] = "image";
    // Puts the deletion guard on the new block, as removeInto expects of media blocks.
    b->metadata["isDeletable"] = false;
    // A blank source leaves the key out altogether instead of storing an empty address.
    if (item.source && !text::trim(*item.source).empty()) {
        b->metadata["sourceUrl"] = std::string(text::trim(*item.source));
    }
    return b;
}

bool deleteMediaNode(Editor& editor, const std::string& nodeId) {
    const auto& document = editor.document();
    const auto index = document.indexOf(nodeId);
    if (!index || !isMediaBlock(*document.at(*index))) {
        return false;
    }
    // Deleting the only block would leave the document empty with nowhere for the caret. An empty
    // paragraph takes its place under the same id, so the caret can be set on it in the same edit.
    if (document.size() == 1) {
        editor.execute({replace(thought_editor::makeParagraph({}, "paragraph", nodeId)),
                        select(DocumentSelection::collapsed({nodeId, 0}))});
        return true;
    }
    std::vector<RequestPtr> requests;
    removeInto(requests, document, nodeId);
    // Worked out from the document as it is before the edit, while the index still points at the
    // media block.
    if (auto after = selectionAfter(document, *index)) {
        requests.push_back(select(*after));
    }
    editor.execute(requests);
    return true;
}

bool deleteImageRowItem(Editor& editor, const std::string& nodeId, std::size_t index) {
    const BlockPtr row = editor.document().byId(nodeId);
    if (!row || row->kind != BlockKind::ImageRow || index >= row->imageRowItems.size()) {
        return false;
    }
    // Works on a copy of the list; the row in the document stays as it is until the edit runs.
    auto items = row->imageRowItems;
    items.erase(items.begin() + static_cast<long>(index));
    // A row that held a single picture has nothing left to show, so the whole block goes, along
    // with the selection handling of deleteMediaNode.
    if (items.empty()) {
        return deleteMediaNode(editor, nodeId);
    }
    // In a row of two, removing picture 0 moves picture 1 to the front, and it becomes a single
    // image under the row's id.
    editor.execute({replace(imageNodeFromRowItem(items.front(), nodeId)), select(whole(nodeId))});
    return true;
}

bool ungroupImageRow(Editor& editor, const std::string& nodeId) {
    const BlockPtr row = editor.document().byId(nodeId);
    if (!row || row->kind != BlockKind::ImageRow || row->imageRowItems.size() != 2) {
        return false;
    }
    // Both pictures get fresh ids, so neither clashes with the row that is removed in the same
    // edit.
    const auto first = imageNodeFromRowItem(row->imageRowItems[0]);
    const auto second = imageNodeFromRowItem(row->imageRowItems[1]);
    // The row was found by id above, so the index exists and can be dereferenced.
    const auto index = *editor.document().indexOf(nodeId);
    std::vector<RequestPtr> requests;
    removeInto(requests, editor.document(), nodeId);
    auto insertFirst = std::make_shared<thought_editor::InsertNodeRequest>();
    // The row is removed first, which frees its index: a row at 3 leaves its pictures at 3 and 4,
    // and the block that followed it moves to 5.
    insertFirst->index = index;
    insertFirst->block = first;
    auto insertSecond = std::make_shared<thought_editor::InsertNodeRequest>();
    insertSecond->index = index + 1;
    insertSecond->block = second;
    requests.insert(requests.end(), {insertFirst, insertSecond,
                                     select(DocumentSelection::collapsed({first->id, 1}))});
    editor.execute(requests);
    return true;
}

PairResult pairImages(Editor& editor, const std::string& targetId, const std::string& droppedId) {
    if (targetId == droppedId) {
        return PairResult::nothing;
    }
    const BlockPtr target = editor.document().byId(targetId);
    const BlockPtr dropped = editor.document().byId(droppedId);
    if (!target || !dropped || target->kind != BlockKind::Image ||
        dropped->kind != BlockKind::Image) {
        return PairResult::nothing;
    }
    // A row item stores an asset id and not a URL, so a picture whose URL is not a media link
    // cannot join a row. The caller gets a separate result for this case.
    const auto targetAsset = assetIdFromMediaUri(target->url);
    const auto droppedAsset = assetIdFromMediaUri(dropped->url);
    if (!targetAsset || !droppedAsset) {
        return PairResult::refusedUnmanaged;
    }
    auto row = makeImageRowNode(
        {{*targetAsset, imageSourceUrl(*target)}, {*droppedAsset, imageSourceUrl(*dropped)}}, 50);
    // The row keeps the target's place: it goes in where the target was.
    auto put = std::make_shared<thought_editor::InsertNodeRequest>();
    // The row is inserted before the two pictures are removed. With the target at 2 and the
    // dropped picture at 5, the row takes 2 and the others shift to 3 and 6; the deletions go by
    // id, so the shift does not matter. With the dropped picture at 0, its removal moves the row
    // to 1, where the target would have ended up.
    put->index = *editor.document().indexOf(targetId);
    put->block = row;
    std::vector<RequestPtr> requests{put};
    removeInto(requests, editor.document(), targetId);
    removeInto(requests, editor.document(), droppedId);
    requests.push_back(select(whole(row->id)));
    editor.execute(requests);
    return PairResult::paired;
}

std::optional<std::string> normalizeWebAddress(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    std::string value(text::trim(*text));
    if (value.empty()) {
        return std::nullopt;
    }
    if (value.find("://") == std::string::npos) {
        value = "https://" + value;
    }
    GUri* uri = g_uri_parse(value.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) {
        return std::nullopt;
    }
    // g_uri_parse fails on text without a scheme, so the scheme is not null here.
    const std::string scheme = text::toLower(g_uri_get_scheme(uri));
    const char* host = g_uri_get_host(uri);
    std::optional<std::string> out;
    if ((scheme == "http" || scheme == "https") && host != nullptr && *host != '\0') {
        // The text is rebuilt from the parsed parts, so it can differ in spelling from what was
        // typed. Callers compare and store this form.
        gchar* normal = g_uri_to_string(uri);
        out = normal;
        g_free(normal);
    }
    g_uri_unref(uri);
    return out;
}

bool setImageSource(Editor& editor, const std::string& nodeId, const std::string& text) {
    const BlockPtr image = editor.document().byId(nodeId);
    if (!image || image->kind != BlockKind::Image) {
        return false;
    }
    const auto normal = normalizeWebAddress(text);
    // Equal addresses, or none on both sides, make no edit, so no empty undo step appears. Text
    // that does not normalize counts as none and clears an existing source.
    if (normal == imageSourceUrl(*image)) {
        return false;
    }
    auto copy = std::make_shared<Block>(*image);
    if (normal) {
        copy->metadata["sourceUrl"] = *normal;
    } else {
        // The key is removed and not blanked, matching how imageNodeFromRowItem leaves it out.
        copy->metadata.erase("sourceUrl");
    }
    editor.execute(replace(copy));
    return true;
}

bool setImageRowItemSource(Editor& editor, const std::string& nodeId, std::size_t index,
                           const std::string& text) {
    const BlockPtr row = editor.document().byId(nodeId);
    if (!row || row->kind != BlockKind::ImageRow || index >= row->imageRowItems.size()) {
        return false;
    }
    // An empty or invalid address clears the source.
    const auto normal = normalizeWebAddress(text);
    // Both sides are optional, so clearing a source that is already absent also counts as no
    // change.
    if (normal == row->imageRowItems[index].source) {
        return false;
    }
    auto copy = std::make_shared<Block>(*row);
    copy->imageRowItems[index].source = normal;
    editor.execute(replace(copy));
    return true;
}

// `rowItem` matters for a row alone; with another kind of block it is ignored and that block's own
// texts are used. None means the block is not one of the media kinds listed here.
std::optional<DeletionTexts> deletionTextsFor(const Block& block, bool rowItem) {
    if (rowItem && block.kind == BlockKind::ImageRow) {
        return DeletionTexts{
            "Delete image?",
            "This removes the image from the row and keeps the remaining image as a single block."};
    }
    switch (block.kind) {
        case BlockKind::Image:
        case BlockKind::ImageRow:
            return DeletionTexts{"Delete image?", "This removes the image from the thought."};
        case BlockKind::Audio:
            return DeletionTexts{"Delete voice note?",
                                 "This removes the voice note attachment from the thought."};
        case BlockKind::File:
            return DeletionTexts{"Delete attachment?",
                                 "This removes the file attachment from the thought."};
        default:
            return std::nullopt;
    }
}

}  // namespace kestrova::media
